#pragma once
// The App context: everything the system keeps for the whole run, in place of globals. Every
// scene, model and view receives it by reference.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Controller/director.hpp"
#include "Controller/helper.hpp"
#include "Controller/imageManager.hpp"
#include "Controller/playerInfo.hpp"
#include "Controller/point.hpp"
#include "Controller/review.hpp"
#include "Controller/scenes.hpp"
#include "Controller/sound.hpp"
#include "Model/reader_settings.hpp"
#include "Controller/ticket.hpp"
#include "Model/avatar_model.hpp"
#include "Model/charge_model.hpp"
#include "Model/doll_model.hpp"
#include "Model/mission_model.hpp"
#include "Model/screen_model.hpp"
#include "Model/shop_model.hpp"
#include "Model/select_action_model.hpp"
#include "Model/still_model.hpp"
#include "Model/story_model.hpp"
#include "Model/user_model.hpp"
#include "Module/library.hpp"
#include "Module/network.hpp"
#include "Module/remote_popup.hpp"
#include "Module/print.hpp"
#include "Module/roulette/roulette.hpp"
#include "Module/roulette/roulette_model.hpp"
#include "Module/sceneFlow.hpp"
#include "Module/utils.hpp"
#include "Plugin/ads.hpp"
#include "Plugin/analytics.hpp"
#include "Plugin/browser_video.hpp"
#include "Plugin/notification.hpp"
#include "Plugin/share.hpp"
#include "Plugin/transaction.hpp"
#include "View/avatar.hpp"
#include "View/footer.hpp"
#include "main_config.hpp"
#include "platform/Runtime.hpp"

namespace game {

struct App {
  // `serverAddress` is scheme, host, port and a final "/". `debug` is the value the debug flag takes at start (false in the shipped game).
  App(platform::Runtime& runtime, const std::string& serverAddress, bool debug = false);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  platform::Runtime& rt;
  Flags flags;
  Config config;
  Print print;

 private:
  // Points the platform's diagnostics at the debug output for the App's whole life.
  struct LogLink {
    LogLink(platform::Runtime& rt, Print& print);
    ~LogLink();
    platform::Runtime& rt;
  } logLink_;

 public:
  library lib;
  RandomString randomString;
  game::analytics analytics;
  game::ads ads;
  game::notification notification;
  network fnetwork;
  game::sceneFlow sceneFlow;
  game::playerInfo playerInfo;
  game::user_model user_model;
  game::sound sound;
  // The volumes and the auto-advance speed the player chose in the reader.
  reader_settings readerSettings{lib};
  point strength;
  ticket love_path;
  game::screen_model screen_model;
  game::story_model story_model;
  game::still_model still_model;
  game::select_action_model select_action_model;
  game::mission_model mission_model;
  game::imageManager imageManager;
  game::doll_model doll_model;
  game::charge_model charge_model;
  game::shop_model shop_model;
  game::transaction transaction;
  game::roulette_model roulette_model;
  game::roulette roulette;
  game::footer footer;
  game::helper helper;
  game::director director;
  game::avatar_model avatar_model;
  game::avatar avatar;
  // The share texts per share type, from the ad settings; null until they arrive.
  json share_data;
  game::share share;
  game::review review;
  game::remote_popup remotePopup;
  // The rewarded video in the system browser and its return link.
  game::browser_video browserVideo;

  // The entry steps after the configuration: start the plugins, empty the temporary
  // directory of files, go to the start scene.
  void run();
  // The embedded server had to start over on a fresh database: the stored account is kept aside
  // (a new one is registered at start, the player record stays) and the player is told once.
  void accountRenewed();
  // A scene or overlay of the table by name (see Controller/scenes.hpp), or null.
  Scene* scene(const std::string& name) const;

 private:
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  // Settles the ledger's journals after every login, however late its answer comes.
  platform::Connection afterLogin_;
  platform::Connection escape_;  // Escape closes the overlay on top as its back control does
};

}  // namespace game
