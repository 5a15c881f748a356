#pragma once
// The start scene, the first scene of a run: behind a picture and the loading modal it runs
// the boot sequence.
#include <memory>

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
  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  start_view view_;
};

}  // namespace game
