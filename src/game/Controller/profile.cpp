/*
 * Runs the profile card: a tap closes the overlay or opens the naming panel, and saving there
 * updates the name on the card and brings the ad placement back.
 */
#include "Controller/profile.hpp"

#include "App.hpp"

namespace game {

profile::profile(App& app) : Scene(app, scenes::profile), view_(app), naming_(app) {}

void profile::enter(Visit& v, const json&) {
  v.listen(view_, [this](const Event& e) {
    if (e.name == profile_view::kTapEvent) tapped(e.text("value"));
  });
  v.listen(naming_, [this](const Event& e) {
    if (e.name != tutorial_view::kTapFinishEvent || e.text("value") != "save") return;
    // The answer may come late: the guard drops it once the card is left, and the check below once
    // the panel is hidden.
    saveNames(app_, e["status"], visit()->guard([this] {
      if (!naming_.showing()) return;
      naming_.hide_tutorial(true);
      view_.update_name();
      showPlacement();
    }));
  });
  view_.create(v.view);
  showPlacement();
}

void profile::leave() {
  naming_.hide_tutorial(false);
  view_.destroy();
}

void profile::showPlacement() {
  visit()->showAd("profile_interstitial", {{"x", 80}, {"y", 720}, {"width", 480}, {"height", 400}});
}

void profile::tapped(const std::string& value) {
  // Taken off before the naming panel opens.
  app_.ads.remove("profile_interstitial");
  if (value == "back") app_.sceneFlow.closeOverlay();
  else if (value == "name") naming_.show_player_name(visit()->view, true);
}

}  // namespace game
