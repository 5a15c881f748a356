#pragma once
// The start scene, the first scene of a run: behind a picture and the loading modal it runs
// the boot sequence: player record, account and story rows, then on to the story reader.
#include <memory>

#include "Module/object.hpp"
#include "View/start_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class start {
 public:
  static constexpr const char* kName = "Controller.start";
  explicit start(App& app);

 private:
  // Logs the stored account in, or registers a new player.
  void startAccount();
  // The account answered: the charm limit of the stage, then on to the reader.
  void accountReady();
  void goOn();
  App& app_;
  ListenerScope listeners_;
  bool left_ = false;
  std::shared_ptr<platform::Scene> scene_;
  start_view view_;
};

}  // namespace game
