#include "Controller/charge.hpp"

#include <algorithm>
#include <cmath>

#include "App.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

constexpr const char* kFieldPlacements[] = {
    "native_ads_top_left",    "native_ads_top_center",    "native_ads_top_right",
    "native_ads_center_left", "native_ads_center_right",  "native_ads_bottom_left",
    "native_ads_bottom_center", "native_ads_bottom_right", "icon_top_left",
    "icon_top_center",        "icon_top_right",           "icon_center_left",
    "icon_center_right",      "icon_bottom_left",         "icon_bottom_center",
    "icon_bottom_right",
};

double userNumber(const App& app, const char* key, double fallback) {
  return toNumber(app.user_model.userInfoData.value(key, json())).value_or(fallback).get<double>();
}

}  // namespace

charge::charge(App& app) : app_(app), scene_(app.sceneFlow.makeScene(kName)), view_(app) {
  scene_->on(platform::ScenePhase::WillShow, [this](platform::Scene& s, const platform::SceneEvent&) { enter(s); });
  scene_->on(platform::ScenePhase::WillHide, [this](platform::Scene&, const platform::SceneEvent&) { leave(); });
}

void charge::enter(platform::Scene& s) {
  auto& model = app_.charge_model;
  listeners_.listen(model, makeListener([this](const Event& e) {
    auto& m = app_.charge_model;
    const int stock = static_cast<int>(m.potionNum);
    if (e.name == "charge_model-init-finish") view_.createPotions(stock, m.data, false);
    else if (e.name == "charge_model-fullCharge-finish") view_.createPotions(stock, m.data, true);
    else if (e.name == "charge_model-startTimerListener-finish") view_.createPotion();
  }));
  listeners_.listen(view_, makeListener([this](const Event& e) {
    if (e.name == "charge_view-touchEventListener") collected(e);
    else if (e.name == "charge_view-tapEventListener") tapped(e.text("value"));
    else if (e.name == "charge_view-createPotions") app_.charge_model.saveCache(e["data"]);
    else if (e.name == "charge_view-createPotion") app_.charge_model.addCache(e["additional_data"]);
  }));
  listeners_.listen(app_.playerInfo, makeListener([this](const Event& e) {
    if (e.name == "playerInfo-reload") view_.showCharm(app_.playerInfo.num("strength"));
  }));
  listeners_.listen(app_.footer, makeListener([this](const Event& e) {
    if (e.name != "footer-tapEventListener") return;
    const std::string value = e.text("value");
    if (value == "home") app_.sceneFlow.changeScene("Controller.play");
    else if (value == "story") app_.sceneFlow.changeScene("Controller.album");
    else if (value == "ads") app_.rt.openURL(app_.config.urlBase + "store.php");
  }));
  frameHandle_ = app_.rt.addFrameListener([this](double appMs) { frame(appMs); });
  systemHandle_ = app_.rt.addSystemListener([this](platform::SystemEvent e) {
    if (e == platform::SystemEvent::Suspend) {
      backgroundTime_ = app_.rt.now();
    } else if (e == platform::SystemEvent::Resume && backgroundTime_) {
      app_.charge_model.catchUp(static_cast<double>(app_.rt.now() - *backgroundTime_));
      backgroundTime_.reset();
    }
  });

  visitCollections_ = 1;
  view_.create(*s.view());
  model.init();
  model.startTimer();
  stage_ = std::min(static_cast<int>(app_.playerInfo.num("storyPhase")), app_.config.max_stage);
  showAds();
  app_.sound.changeLoop(app_.sound.entry("charge"));
  app_.director.pageAds();
}

void charge::leave() {
  app_.charge_model.stopTimer();
  app_.rt.removeFrameListener(frameHandle_);
  app_.rt.removeSystemListener(systemHandle_);
  frameHandle_ = systemHandle_ = 0;
  backgroundTime_.reset();
  view_.destroy();
  listeners_.clear();
  app_.sound.stop(app_.sound.loopPlayer);
}

void charge::showAds() {
  if (stage_ <= userNumber(app_, "ads_stage", 1)) return;
  const float W = app_.config.W, H = app_.config.H;
  const bool header = userNumber(app_, "is_block", 0) == 0;
  if (header) app_.ads.show("charge_header", {{"x", 0}, {"y", 0}, {"width", W}, {"height", 100}});
  if (app_.user_model.userInfoData.value("ads_type", json("banner")) == "banner")
    app_.ads.show("charge_footer", {{"x", 0}, {"y", H - 218}, {"width", W}, {"height", 100}});
  else
    app_.ads.show("charge_icon_home", {{"x", -10}, {"y", H - 233}, {"width", W}, {"height", 135}});
  for (const char* placement : kFieldPlacements) app_.ads.show(placement);
}

void charge::collected(const Event& e) {
  auto& model = app_.charge_model;
  const std::string key = e.text("value");
  app_.sound.play(app_.sound.entry("potion"));
  model.removeCache(key);
  view_.collect(key, app_.playerInfo.num("tutorial") == 4);
  const json params = e["params"];
  const json id = params.is_object() ? params.value("id", json()) : json();
  const json record = app_.doll_model.get(toNumber(id).value_or(0).get<int>());
  if (record.is_object()) app_.strength.increment(toNumber(record.value("point", json())).value_or(0));
  app_.playerInfo.set("recoveryTime", app_.rt.now());
  model.potionNum = std::max(0.0, model.potionNum - 1);
  app_.playerInfo.set("potion", *toNumber(model.potionNum));
  if (model.potionNum < model.potionLimit) model.startTimer();
  const double every = userNumber(app_, "icon_interval", 20);
  if (every > 0 && std::fmod(visitCollections_, every) == 0) app_.director.createAds(1);
  ++visitCollections_;
  if (app_.playerInfo.num("tutorial") == 1) app_.playerInfo.set("tutorial", 2);
}

void charge::tapped(const std::string& value) {
  // The recovery, video, share, review, rose and roulette offers open flows of their own.
  dprint(app_.print, "charge: no offer behind", value);
}

void charge::frame(double appMs) {
  const double t = std::floor(appMs);
  if (t - lastLabelUpdate_ <= 1000) return;
  lastLabelUpdate_ = t;
  const json& record = app_.playerInfo.playerInfoData;
  const double remaining = toNumber(record.value("roulette_time", json())).value_or(0).get<double>() +
                           toNumber(record.value("roulette_diff", json())).value_or(300).get<double>() -
                           static_cast<double>(app_.rt.now());
  view_.setRouletteLabel(remaining > 0 ? changeSeconds(static_cast<long long>(remaining)) : "OK");
}

}  // namespace game
