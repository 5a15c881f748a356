#pragma once
// The home scene, the hub between readings. This holds its background, the story button that
// opens the next main reading, the hero's reaction to the last confirmed choice and the tab bar.
#include <memory>

#include "Controller/footer.hpp"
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
  void footerTapped(const std::string& value);
  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  response_view response_;
  std::unique_ptr<footer::Instance> footer_;
  ListenerScope listeners_;
};

}  // namespace game
