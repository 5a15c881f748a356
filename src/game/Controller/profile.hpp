#pragma once
// The profile card, shown over the home scene; from it the player renames the heroine with the
// naming panel.
#include <memory>

#include "Module/object.hpp"
#include "View/profile_view.hpp"
#include "View/tutorial_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class profile {
 public:
  static constexpr const char* kName = "Controller.profile";
  explicit profile(App& app);

 private:
  void tapped(const std::string& value);
  void showPlacement();
  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  profile_view view_;
  tutorial_view naming_;
  ListenerScope listeners_;
};

}  // namespace game
