#pragma once
// The home scene, the hub between readings. This holds its background, the story button that
// opens the next main reading, and the hero's reaction to the last confirmed choice.
#include <memory>

#include "Module/object.hpp"
#include "View/response_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class play {
 public:
  static constexpr const char* kName = "Controller.play";
  explicit play(App& app);

 private:
  void enter(platform::Scene& s);
  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  response_view response_;
  ListenerScope listeners_;
};

}  // namespace game
