#include "Controller/play.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

play::play(App& app)
    : app_(app), scene_(app.sceneFlow.makeScene(kName)), response_(app), footer_(app.footer.make()) {
  scene_->on(platform::ScenePhase::WillShow, [this](platform::Scene& s, const platform::SceneEvent&) { enter(s); });
  scene_->on(platform::ScenePhase::WillHide, [this](platform::Scene&, const platform::SceneEvent&) {
    listeners_.clear();
    response_.hide(false);
    footer_->hide();
  });
}

void play::enter(platform::Scene& s) {
  app_.sound.changeLoop(app_.sound.entry("home"));
  // The dolls' draw weights follow the player's bonuses as they are now.
  app_.doll_model.init();
  auto* view = s.view();
  auto bg = newImage(app_, view, app_.config.homeBg(app_.playerInfo.num("storyPhase")));
  bg->x = app_.config.W / 2;
  bg->y = app_.config.H / 2;
  auto plate = app_.rt.display.newRoundedRect(view, app_.config.W / 2 - 200, app_.config.H - 245, 400, 90, 45);
  plate->setFillColor(236, 120, 140, 230);
  auto label = app_.rt.display.newText(view, "ストーリーを読む", 0, 0, 34, true);
  label->x = app_.config.W / 2;
  label->y = app_.config.H - 200;
  label->setFillColor(255, 255, 255);
  auto button = newHitArea(app_, view, app_.config.W / 2 - 200, app_.config.H - 245, 400, 90, "story");
  button->addTapListener([this](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    app_.sceneFlow.changeScene(
        "Controller.screen", {0, {{"play", true}, {"id", app_.playerInfo.num("storyPhase")}, {"epilogue", false}}});
    return true;
  });
  footer_->show(*view);
  listeners_.listen(app_.footer, makeListener([this](const Event& e) {
    if (e.name == "footer-tapEventListener") footerTapped(e.text("value"));
  }));
  listeners_.listen(response_, makeListener([this](const Event& e) {
    if (e.name == "response_view-tapEventListener") response_.hide();
  }));
  // The reaction to the last confirmed choice shows once, and adds its intimacy.
  auto grade = toNumber(app_.playerInfo.playerInfoData.value("response", json()));
  if (!grade) return;
  app_.rt.timers.performWithDelay(
      500,
      [this, g = grade->get<int>()](const platform::Timers::Fired&) {
        if (!scene_->view()) return;
        response_.show(*scene_->view(), g);
        json& record = app_.playerInfo.playerInfoData;
        const auto& values = app_.config.response_value;
        const int gain = g >= 1 && g <= static_cast<int>(values.size()) ? values[static_cast<std::size_t>(g) - 1] : 0;
        record["love_point"] = static_cast<int>(app_.playerInfo.num("love_point")) + gain;
        record.erase("response");
        app_.playerInfo.save();
      },
      1, platform::SceneLibrary::ownerTag(kName));
}

void play::footerTapped(const std::string& value) {
  if (value == "charge") app_.sceneFlow.changeScene("Controller.charge");
  else if (value == "ads") app_.rt.openURL(app_.config.urlBase + "store.php");
}

}  // namespace game
