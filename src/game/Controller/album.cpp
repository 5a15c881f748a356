/*
 * Runs the album screen and its two tabs. Entering picks the tab from the parameters, connects
 * view and footer events, builds the view, prepares both models and then asks for the shown tab's
 * list. Taps come back through the view's event into tapped, which switches tabs, opens another
 * scene or explains a locked entry. The bottom placement helper is also used by the chapter's
 * short story screen.
 */
#include "Controller/album.hpp"

#include "App.hpp"

namespace game {

void showBottomPlacement(App& app, Visit& visit, const std::string& prefix) {
  const float W = app.config.W, H = app.config.H;
  // The platform shifts the placement: the banner starts at H - 213 on Android and H - 218
  // elsewhere, so on Android it ends 113 above the bottom edge.
  const bool android = app.rt.device().platformName == "Android";
  if (app.user_model.userInfoData.value("ads_type", json("banner")) == "banner")
    visit.showAd(prefix + "_footer", {{"x", 0}, {"y", H - (android ? 213 : 218)}, {"width", W}, {"height", 100}});
  else
    visit.showAd(prefix + "_icon_home",
                 {{"x", android ? 0 : -10}, {"y", H - (android ? 213 : 233)}, {"width", W}, {"height", 135}});
}

album::album(App& app) : Scene(app, scenes::album), view_(app) {}

void album::enter(Visit& v, const json& params) {
  // Anything but an object whose type is "still" opens the story tab, including missing
  // parameters.
  tab_ = params.is_object() && params.value("type", json()) == "still" ? "still" : "story";
  v.listen(view_, [this](const Event& e) {
    if (e.name == album_view::kTapEvent) tapped(e.text("value"), e["params"]);
  });
  v.listen(app_.footer, [this](const Event& e) {
    if (e.name == footer::kTapEvent) app_.footer.go(e.text("value"), name());
  });
  view_.create(v.view, tab_);
  // Both lists as saved: a run that has read nothing yet has not loaded the stage list.
  app_.story_model.init();
  app_.still_model.init();
  if (tab_ == "still") app_.still_model.getList();
  else app_.story_model.getList();
  showBottomPlacement(app_, v, "album");
  app_.director.pageAds();
  app_.sound.changeLoop(app_.sound.entry("album"));
}

void album::selectTab(const std::string& tab) {
  tab_ = tab;
  view_.changeStoryBtn(tab == "story" ? 1 : 0);
  view_.changeStillBtn(tab == "still" ? 1 : 0);
  if (tab == "still") app_.still_model.getList();
  else app_.story_model.getList();
}

void album::tapped(const std::string& value, const json& params) {
  if (value == "story" || value == "still") {
    // A tap on the tab already shown is ignored, so its list is not asked for again.
    if (value != tab_) selectTab(value);
  } else if (value == "unlock") {
    app_.sceneFlow.openOverlay(scenes::album_list, {0, params});
  } else if (value == "lock") {
    // The entry's own conditions are shown only when they are a non-empty string; null, another
    // type or an empty text gives the general message.
    const json conditions = params.is_object() ? params.value("conditions", json()) : json();
    const bool given = conditions.is_string() && !conditions.get<std::string>().empty();
    app_.rt.native.showAlert("☆未開放のストーリー☆",
                             given ? conditions.get<std::string>() : "まだこのストーリーは見ることができません。",
                             {"OK"});
  } else if (value == "unlock-album") {
    app_.sceneFlow.changeScene(scenes::still, {0, {{"id", params.value("id", json())}}});
  } else if (value == "lock-album") {
    app_.rt.native.showAlert("☆未開放のスチル☆", "このスチルはまだ見ることができません。", {"OK"});
  }
}

}  // namespace game
