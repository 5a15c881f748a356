#include "Plugin/ads.hpp"

#include <algorithm>
#include <set>

#include "App.hpp"
#include "Module/display.hpp"
#include "Module/fatal.hpp"

namespace game {

namespace {

constexpr double kWaitForUserMs = 100;

double numberOr0(const json& v) { return v.is_number() ? v.get<double>() : 0; }

std::string textOf(const json& e, const char* key) {
  const json v = e.value(key, json());
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

ads::ads(App& app)
    : service{{"banner", "nend"}, {"header", "nend"}, {"footer", "nend"}, {"icon", "nend"}, {"wall", "applipromotion"}},
      failLoads(app.rt.settings().adsFail),
      app_(app) {
  const std::string assets = app.config.urlBase + "/assets/";
  native_icon = json::array({{{"id", 20160128}, {"name", "ブリネルの花屋さん"}, {"image", assets + "brinelle_icon.png"}}});
  native_chara = json::array({{{"id", 20160128}, {"name", "ブリネルの花屋さん"}, {"image", assets + "brinelle_chara.png"}}});
}

void ads::init() {
  if (!app_.user_model.userInfoData.contains("id")) {
    waitForUser_ = app_.rt.timers.performWithDelay(kWaitForUserMs, [this](const platform::Timers::Fired&) { init(); });
    return;
  }
  sendSettingsRequest();
}

void ads::sendSettingsRequest() {
  const json& user = app_.user_model.userInfoData;
  const auto& device = app_.rt.device();
  const json loginNum = user.contains("login_num") ? user["login_num"] : json(app_.rt.random.range(1, 100));
  const json fields = {{"platform", device.platformName}, {"language", device.language}, {"height", app_.config.H},
                       {"uid", user["id"]},                {"ver", app_.config.app_ver},  {"login_num", loginNum}};
  app_.fnetwork.request(
      app_.config.urlBase + "ads/init.php", "POST",
      [this](const Event& e) {
        const json answer = decodeOutside(e.text("response"));
        adopt(answer.is_object() ? answer : json::object());
      },
      // The start waits for these settings, so a request given up is sent again once its alert
      // is answered.
      fields, [this] { sendSettingsRequest(); });
}

void ads::adopt(const json& answer) {
  const json list = answer.value("ads", json::array());
  for (const json& entry : list.is_array() ? list : json::array()) {
    if (!entry.is_object()) continue;
    const std::string type = textOf(entry, "type"), by = textOf(entry, "service");
    if (type.empty()) continue;
    service[type] = by;
    if (const std::string url = textOf(entry, "url"); !url.empty()) (by == "vomel" ? houseUrls : webviewUrls)[type] = url;
    if (by == "chartboost") {
      chartboostAppId = textOf(entry, "appID");
      chartboostSignature = textOf(entry, "appSignature");
    } else if (by == "admob") {
      admobAppId = textOf(entry, "appID");
      admobPlacements[type] = {{"appId", entry.value("appID", json())}, {"testMode", entry.value("testMode", json())}};
    }
  }
  ads_stage = numberOr0(answer.value("ads_stage", json()));
  interstitial_stage = numberOr0(answer.value("interstitial_stage", json()));
  switch_ = answer.contains("ads_switch") && answer["ads_switch"].is_string() ? answer["ads_switch"].get<std::string>() : "banner";
  for (auto [key, list] : {std::pair{"ads_native_icon", &native_icon}, std::pair{"ads_native_chara", &native_chara}})
    if (answer.contains(key) && answer[key].is_array()) *list = answer[key];
  popup_id = answer.value("popup_id", json());
  const json wall = answer.value("hidden_wall", json(false));
  hidden_wall = !wall.is_null() && wall != false;
  Event report{kHiddenWallEvent, {{"result", wall.is_null() ? json(false) : wall}}};
  if (answer.contains("share")) report.fields["share"] = answer["share"];
  dispatchEvent(report);
  // The desktop has none of the phone's ad services; each one the routing needs is named.
  std::set<std::string> services;
  for (const auto& [placement, by] : service) services.insert(by == "applipromotion" ? "nend" : by);
  for (const std::string& by : services)
    if (!by.empty()) app_.rt.trace.line("ads start " + by);
  initialised = true;
}

void ads::show(const std::string& placement, const json& option) {
  if (placement.empty()) fatal("Fatal error : not found type");
  if (!initialised) {
    // Calls and retries before the settings answer share one count; the first call's option holds.
    auto [it, fresh] = pending.try_emplace(placement);
    Pending& wait = it->second;
    if (fresh) wait.option = option;
    if (++wait.count < kRetries)
      wait.retry = app_.rt.timers.performWithDelay(
          kRetryMs, [this, placement](const platform::Timers::Fired&) {
            // A copy: a show that goes through ends the pending entry that holds the option.
            const json option = pending[placement].option;
            show(placement, option);
          });
    return;
  }
  pending.erase(placement);
  const json shown = option.is_object() ? option : json::object();
  showing_ads[placement] = shown;
  const auto routed = service.find(placement);
  if (routed == service.end() || routed->second.empty()) return;
  const bool fullScreen = placement == "interstitial" || placement == "rewardedVideo";
  if (failLoads) {
    app_.rt.trace.line("ads failed " + placement);
    if (fullScreen) dispatchEvent({kFailedEvent});
    return;
  }
  if (placement == "rewardedVideo") return playVideo();
  if (placement == "interstitial") return showInterstitial();
  showPanel(placement, shown);
}

std::shared_ptr<platform::Group> ads::panel(const std::string& placement) const {
  const auto found = panels_.find(placement);
  return found == panels_.end() ? nullptr : found->second;
}

void ads::showPanel(const std::string& placement, const json& option) {
  const auto number = [&](const char* key) {
    const json v = option.value(key, json());
    return v.is_number() ? v.get<float>() : 0.f;
  };
  const float x = number("x"), y = number("y"), w = number("width"), h = number("height");
  if (w <= 0 || h <= 0) return;
  if (auto old = panel(placement)) old->removeSelf();
  auto& display = app_.rt.display;
  auto group = display.newGroup(app_.rt.native.layer().get());
  // Cream fill with a sakura border, as the game's other panels.
  auto box = display.newRoundedRect(group.get(), x, y, w, h, std::min(16.f, h / 4));
  box->setFillColor(255, 246, 234);
  box->setStrokeColor(246, 184, 200);
  box->strokeWidth = 3;
  box->value = "ad-panel";
  box->isHitTestable = false;  // a tap on the stand-in banner leads nowhere; the scene below keeps it
  auto label = display.newText(group.get(), "広告", 0, 0, std::min(30.f, h / 3), true);
  label->setFillColor(126, 111, 168);
  label->x = x + w / 2;
  label->y = y + h / 2;
  label->isHitTestable = false;
  panels_[placement] = group;
  app_.rt.trace.line("ads panel " + placement);
}

void ads::showInterstitial() {
  if (interstitial_) return;
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  hide("interstitial");
  interstitial_ = display.newGroup(app_.rt.native.layer().get());
  auto shade = display.newRect(interstitial_.get(), 0, 0, W, H);
  shade->setFillColor(30, 37, 70);
  shade->isHitTestable = true;
  shade->blocksTouches = true;
  auto card = display.newRoundedRect(interstitial_.get(), 60, H / 2 - 300, W - 120, 600, 24);
  card->setFillColor(255, 246, 234);
  card->setStrokeColor(246, 184, 200);
  card->strokeWidth = 4;
  auto label = display.newText(interstitial_.get(), "広告", 0, 0, 48, true);
  label->setFillColor(126, 111, 168);
  label->x = W / 2;
  label->y = H / 2;
  auto button = display.newRoundedRect(interstitial_.get(), W - 130, 50, 80, 80, 40);
  button->setFillColor(232, 87, 110);
  button->value = "ad-close";
  auto cross = display.newText(interstitial_.get(), "×", 0, 0, 44, true);
  cross->x = W - 90;
  cross->y = 90;
  cross->isHitTestable = false;
  interstitialHeld_ += button->addTapListener([this](const platform::TapEvent&) {
    closeInterstitial();
    return true;
  });
  app_.rt.trace.line("ads interstitial");
}

void ads::closeInterstitial() {
  if (!interstitial_) return;
  takeDown(interstitial_, interstitialHeld_, "interstitial");
  display("interstitial");
  dispatchEvent({kClosedEvent});
}

void ads::playVideo() {
  if (video_) return;
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  watched_ = false;
  video_ = display.newGroup(app_.rt.native.layer().get());
  auto shade = display.newRect(video_.get(), 0, 0, W, H);
  // Opaque: nothing of the scene shows through while the video plays.
  shade->setFillColor(30, 37, 70);
  shade->isHitTestable = true;
  shade->blocksTouches = true;
  // The maker's sister app, as the cross-promotion list names it.
  const json entry = native_chara.is_array() && !native_chara.empty() && native_chara[0].is_object() ? native_chara[0]
                                                                                                      : json::object();
  if (const std::string image = entry.value("image", std::string()); !image.empty()) {
    auto chara = newImage(app_, video_.get(), image);
    chara->x = W / 2;
    chara->y = H / 2 - 120;
  }
  if (const std::string title = entry.value("name", std::string()); !title.empty()) {
    auto name = display.newText(video_.get(), title, 0, 0, 36, true);
    name->x = W / 2;
    name->y = H / 2 + 150;
  }
  auto label = display.newText(video_.get(), "PR", 0, 0, 26, true);
  label->x = 60;
  label->y = 60;
  auto count = display.newText(video_.get(), "", 0, 0, 30, true);
  count->x = W / 2;
  count->y = H - 260;
  auto button = display.newRoundedRect(video_.get(), W / 2 - 160, H - 200, 320, 90, 45);
  button->setFillColor(232, 106, 140);
  button->value = "video-close";
  auto buttonText = display.newText(video_.get(), "とじる", 0, 0, 32, true);
  buttonText->x = W / 2;
  buttonText->y = H - 155;
  buttonText->isHitTestable = false;
  videoHeld_ += button->addTapListener([this](const platform::TapEvent&) {
    closeVideo();
    return true;
  });
  const int seconds = static_cast<int>(kVideoMs) / 1000;
  count->setText("動画の再生中… あと" + std::to_string(seconds) + "秒");
  app_.rt.trace.line("ads video rewardedVideo");
  videoHeld_ += app_.rt.timers.performWithDelay(
      1000,
      [this, count](const platform::Timers::Fired& f) {
        const int left = seconds - f.count;
        if (left > 0) return count->setText("動画の再生中… あと" + std::to_string(left) + "秒");
        watched_ = true;
        count->setText("再生が終わりました。報酬を受け取れます");
      },
      seconds);
}

void ads::closeVideo() {
  if (!video_) return;
  takeDown(video_, videoHeld_, "rewardedVideo");
  if (watched_) dispatchEvent({kRewardEvent});
  dispatchEvent({kClosedEvent});
}

void ads::takeDown(std::shared_ptr<platform::Group>& card, platform::Connections& held, const std::string& placement) {
  held.clear();
  card->removeSelf();
  card.reset();
  showing_ads.erase(placement);
}

void ads::remove(const std::string& placement, const json&) {
  if (placement.empty()) fatal("Fatal error : not found type");
  pending.erase(placement);
  if (auto shown = panel(placement)) {
    shown->removeSelf();
    panels_.erase(placement);
  }
  showing_ads.erase(placement);
}

void ads::prepare(const std::string& placement) {
  if (placement.empty()) fatal("Fatal error : not found type");
  app_.rt.trace.line("ads prepare " + placement);
}

void ads::hide(const std::string& except) {
  for (const auto& [placement, option] : showing_ads) {
    if (placement == except) continue;
    hidden[placement] = option;
    if (auto shown = panel(placement)) shown->isVisible = false;
  }
}

void ads::display(const std::string& except) {
  for (const auto& [placement, option] : hidden)
    if (placement != except && placement != "rewardedVideo")
      if (auto shown = panel(placement)) shown->isVisible = true;
  hidden.clear();
}

void ads::destroy() { hidden.clear(); }

}  // namespace game
