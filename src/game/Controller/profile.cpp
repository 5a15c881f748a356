#include "Controller/profile.hpp"

#include "App.hpp"

namespace game {

profile::profile(App& app) : app_(app), scene_(app.sceneFlow.makeScene(kName)), view_(app), naming_(app) {
  scene_->on(platform::ScenePhase::WillShow, [this](platform::Scene& s, const platform::SceneEvent&) {
    listeners_.listen(view_, makeListener([this](const Event& e) {
      if (e.name == "profile_view-tapEventListener") tapped(e.text("value"));
    }));
    listeners_.listen(naming_, makeListener([this](const Event& e) {
      if (e.name != "tutorial_view-tap-finish" || e.text("value") != "save") return;
      saveNames(app_, e["status"], [this] {
        if (!naming_.showing()) return;
        naming_.hide_tutorial(true);
        view_.update_name();
        showPlacement();
      });
    }));
    view_.create(*s.view());
    showPlacement();
  });
  scene_->on(platform::ScenePhase::WillHide, [this](platform::Scene&, const platform::SceneEvent&) {
    naming_.hide_tutorial(false);
    view_.destroy();
    listeners_.clear();
  });
}

void profile::showPlacement() {
  app_.ads.show("profile_interstitial", {{"x", 80}, {"y", 720}, {"width", 480}, {"height", 400}});
}

void profile::tapped(const std::string& value) {
  app_.ads.remove("profile_interstitial");
  if (value == "back") {
    app_.sceneFlow.closeOverlay();
  } else if (value == "name" && scene_->view()) {
    naming_.show_player_name(*scene_->view(), true);
  }
}

}  // namespace game
