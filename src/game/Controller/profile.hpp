#pragma once
// The profile card, shown over the home scene; from it the player renames the heroine with the
// naming panel.
#include "Controller/scene_base.hpp"
#include "View/profile_view.hpp"
#include "View/tutorial_view.hpp"

namespace game {

class profile : public Scene {
 public:
  explicit profile(App& app);

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  void tapped(const std::string& value);
  void showPlacement();
  profile_view view_;
  tutorial_view naming_;
};

}  // namespace game
