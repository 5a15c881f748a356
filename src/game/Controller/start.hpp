#pragma once
// The start scene, the first scene of a run: behind a picture and the loading modal it runs
// the boot sequence: the pictures the server lists, player record, account, ad settings and
// story rows, then on to the story reader.
#include <memory>

#include "Controller/imageManager.hpp"
#include "Module/object.hpp"
#include "View/start_view.hpp"
#include "platform/Timers.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class start {
 public:
  static constexpr const char* kName = "Controller.start";
  // A resource run that completes nothing for this long goes on without the missing files.
  static constexpr double kStallMs = 30000;
  explicit start(App& app);

 private:
  // Fetches the resource list; a fetch given up is tried again once its alert is answered.
  void fetchResources();
  void watchResources();
  // Every listed file is there (or the list gave up): player record, counters, account.
  void resourcesReady();
  // Logs the stored account in, or registers a new player.
  void startAccount();
  // The account answered: the charm limit of the stage, and once a run the ad settings.
  void accountReady();
  // The ad settings arrived: the mode flag and share texts, then on to the reader.
  void settingsArrived(const Event& e);
  void goOn();
  bool shown() const;
  App& app_;
  ListenerScope listeners_;
  bool left_ = false;
  bool booted_ = false;  // the player record and account have been started this visit
  bool adsStarted_ = false;  // the ad settings have been asked for in this run
  std::shared_ptr<platform::Scene> scene_;
  start_view view_;
  std::unique_ptr<imageManager::Instance> resources_;
  platform::TimerHandle stall_ = 0;
};

}  // namespace game
