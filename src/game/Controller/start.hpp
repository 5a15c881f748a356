#pragma once
// The start scene, the first scene of a run: behind a picture and the loading modal it runs
// the boot sequence: the pictures the server lists, player record, account, ad settings and
// story rows, then on to the story reader.
#include <memory>

#include "Controller/imageManager.hpp"
#include "Controller/scene_base.hpp"
#include "View/start_view.hpp"

namespace game {

class start : public Scene {
 public:
  // A resource run that completes nothing for this long goes on without the missing files.
  static constexpr double kStallMs = 30000;
  explicit start(App& app);

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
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
  // What one visit keeps: whether it has booted the record and account, and has moved on.
  struct Boot {
    bool booted = false, left = false;
  } boot_;
  bool adsStarted_ = false;  // the ad settings have been asked for in this run
  start_view view_;
  std::unique_ptr<imageManager::Instance> resources_;
  platform::Connection stall_;
};

}  // namespace game
