#include "Plugin/ads_networks.hpp"

#include <algorithm>

#include "App.hpp"
#include "Module/display.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

// The maker's sister app, as the cross-promotion list names it.
json sisterApp(const App& app) {
  // Anything but an object in first place gives an empty object, so callers can use `value` with
  // defaults; on another type it would throw.
  const json& list = app.ads.native_chara;
  return list.is_array() && !list.empty() && list[0].is_object() ? list[0] : json::object();
}

}  // namespace

// Call only while group() is null, as both networks check: a second open would replace `group_`
// without removing the earlier card from the display.
void standInCard::open(App& app, const std::string& heading, const std::vector<std::string>& lines,
                       std::function<void()> onClose) {
  auto& display = app.rt.display;
  const float W = app.config.W, H = app.config.H;
  group_ = display.newGroup(app.rt.native.layer().get());
  auto shade = display.newRect(group_.get(), 0, 0, W, H);
  shade->setFillColor(30, 37, 70);
  shade->isHitTestable = true;
  shade->blocksTouches = true;
  auto card = display.newRoundedRect(group_.get(), 60, H / 2 - 300, W - 120, 600, 24);
  card->setFillColor(255, 246, 234);
  card->setStrokeColor(246, 184, 200);
  card->strokeWidth = 4;
  auto label = display.newText(group_.get(), heading, 0, 0, 48, true);
  label->setFillColor(126, 111, 168);
  label->x = W / 2;
  // The heading moves up 60 for each line, keeping the block near the middle. With three lines it
  // sits at H/2 - 180 and the lines at H/2 - 90, H/2 - 30 and H/2 + 30.
  label->y = H / 2 - 60 * static_cast<float>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto line = display.newText(group_.get(), lines[i], 0, 0, 30, false, W - 200, platform::Align::Center);
    line->setFillColor(30, 37, 70);
    line->x = W / 2;
    line->y = label->y + 90 + 60 * static_cast<float>(i);
  }
  auto button = display.newRoundedRect(group_.get(), W - 130, 50, 80, 80, 40);
  button->setFillColor(232, 87, 110);
  button->value = "ad-close";
  auto cross = display.newText(group_.get(), "×", 0, 0, 44, true);
  // The centre of the 80 by 80 button: W - 130 + 40 and 50 + 40. The cross is not hit-testable, so
  // a tap on it goes to the button underneath.
  cross->x = W - 90;
  cross->y = 90;
  cross->isHitTestable = false;
  held_ += button->addTapListener([onClose = std::move(onClose)](const platform::TapEvent&) {
    onClose();
    return true;
  });
}

// Can be called with no card open. The listener is dropped along with the group, and onClose is
// not called, so a caller that wants a report must send it.
void standInCard::close() {
  held_.clear();
  if (group_) group_->removeSelf();
  group_.reset();
}

chartboostAds::chartboostAds(App& app, Report report, std::function<void(bool)> covering)
    : adAdapter(app, std::move(report)), covering_(std::move(covering)) {}

// Starts nothing; it only logs. The signature is mentioned as present or absent, so its text stays
// out of the log.
void chartboostAds::start(const std::string& appId, const std::string& signature) {
  dprint(app_.print, "chartboost: start", appId, signature.empty() ? "without a signature" : "with a signature");
}

// On a simulator the rewarded video gives "reward" at once, with no card and no "closed" event.
void chartboostAds::show(const std::string& placement, const json&) {
  const std::string kind = placement == "wall" ? "moreApps" : placement;
  if (kind == "rewardedVideo") {
    if (app_.rt.device().simulator) return report_({"reward"});
    return playVideo();
  }
  if (kind == "interstitial" || kind == "moreApps") return openCard(kind);
  dprint(app_.print, "chartboost: no such kind", kind);
}

void chartboostAds::openCard(const std::string& kind) {
  // One full-screen ad at a time. Returning before covering_(true) keeps the covering calls
  // paired, as a refused card has no close that would undo it.
  if (card_.group() || video_) return;
  covering_(true);
  std::vector<std::string> lines;
  if (kind == "moreApps") {
    for (const json& entry : app_.ads.native_icon.is_array() ? app_.ads.native_icon : json::array())
      if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) lines.push_back(entry["name"]);
  }
  card_.open(app_, kind == "moreApps" ? "おすすめアプリ" : "広告", lines, [this, kind] {
    card_.close();
    covering_(false);
    // The dispatcher does not clear this entry when a card is closed by its button, so it is done
    // here, under the placement's name: "moreApps" was shown as "wall". "closed" goes out last, so
    // a listener may open the next card straight away.
    app_.ads.showing_ads.erase(kind == "moreApps" ? "wall" : "interstitial");
    report_({"closed"});
  });
  app_.rt.trace.line(kind == "moreApps" ? "ads more-apps" : "ads interstitial");
}

// Every placement except "rewardedVideo" closes the open card, whichever kind it is. The others
// are brought back only if a card was really open.
void chartboostAds::remove(const std::string& placement) {
  if (placement == "rewardedVideo") return closeVideo(false);
  if (card_.group()) {
    card_.close();
    covering_(false);
  }
}

void chartboostAds::prepare(const std::string& placement) {
  app_.rt.trace.line("ads prepare " + placement);
  report_({"cached"});
}

// A second request while a video is up is ignored. Unlike openCard it does not call covering_; the
// opaque shade does the covering.
void chartboostAds::playVideo() {
  if (video_) return;
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  // Cleared for each video, so that one watched earlier cannot earn a reward for this one.
  watched_ = false;
  video_ = display.newGroup(app_.rt.native.layer().get());
  auto shade = display.newRect(video_.get(), 0, 0, W, H);
  // Opaque: nothing of the scene shows through while the video plays.
  shade->setFillColor(30, 37, 70);
  shade->isHitTestable = true;
  shade->blocksTouches = true;
  const json entry = sisterApp(app_);
  // An entry without a picture or a name leaves that part out, and the video still plays.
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
  // The button works from the start: closing during the countdown is allowed and reports "closed"
  // without "reward".
  videoHeld_ += button->addTapListener([this](const platform::TapEvent&) {
    closeVideo(true);
    return true;
  });
  const int seconds = static_cast<int>(kVideoMs) / 1000;
  count->setText("動画の再生中… あと" + std::to_string(seconds) + "秒");
  app_.rt.trace.line("ads video rewardedVideo");
  // One fire a second, `seconds` times. With kVideoMs at 5000 that is 5: the fire with count 1
  // shows 4 seconds left, and the one with count 5 leaves 0, sets watched_ and changes the text to
  // say the reward can be taken.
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

// Dropping videoHeld_ first ends the countdown, which would otherwise go on writing to a removed
// text. `video_` is empty before anything is reported, so a listener that asks for another video
// is not turned away by the check in playVideo. "reward" comes before "closed".
void chartboostAds::closeVideo(bool tell) {
  if (!video_) return;
  videoHeld_.clear();
  video_->removeSelf();
  video_.reset();
  app_.ads.showing_ads.erase("rewardedVideo");
  if (!tell) return;
  if (watched_) report_({"reward"});
  report_({"closed"});
}

admobAds::admobAds(App& app, Report report, std::function<void(bool)> covering)
    : adAdapter(app, std::move(report)), covering_(std::move(covering)) {}

void admobAds::start(const std::string& appId, const std::map<std::string, json>& placements) {
  placements_ = placements;
  dprint(app_.print, "admob: start", appId);
}

// Every report of this network is one "adsRequest" event told apart by its phase; isError is
// always false here. The dispatcher reads "shown" to cover the other placements on iOS.
void admobAds::request(const std::string& phase, const std::string& placement) {
  report_({"adsRequest", {{"provider", "admob"}, {"phase", phase}, {"isError", false}, {"type", placement}}});
}

void admobAds::show(const std::string& placement, const json& option) {
  if (placement == "interstitial") {
    // An interstitial already on screen is left as it is, and this call reports neither "shown"
    // nor "loaded".
    if (card_.group()) return;
    covering_(true);
    card_.open(app_, "広告", {}, [this] {
      card_.close();
      covering_(false);
      app_.ads.showing_ads.erase("interstitial");
      request("closed", "interstitial");
    });
    app_.rt.trace.line("ads interstitial");
  } else {
    const auto number = [&](const char* key, double fallback) { return static_cast<float>(numberOf(option, key, fallback)); };
    const float x = number("x", 0), y = number("y", 0), w = number("width", 0), h = number("height", 0);
    // Without a positive width and height nothing is drawn or reported, and a panel already up for
    // the placement stays, because this comes before the removal.
    if (w <= 0 || h <= 0) return;
    // Showing a placement again replaces its panel, so each has at most one.
    remove(placement);
    auto& display = app_.rt.display;
    auto group = display.newGroup(app_.rt.native.layer().get());
    // Cream fill with a sakura border, as the game's other panels.
    auto box = display.newRoundedRect(group.get(), x, y, w, h, std::min(16.f, h / 4));
    box->setFillColor(255, 246, 234);
    box->setStrokeColor(246, 184, 200);
    box->strokeWidth = 3;
    box->value = "ad-panel";
    box->isHitTestable = false;  // a tap on the stand-in banner leads nowhere; the scene below keeps it
    // The text shrinks with low banners: a height of 60 gives size 20, and from 90 upwards it
    // stays at 30.
    auto label = display.newText(group.get(), "広告", 0, 0, std::min(30.f, h / 3), true);
    label->setFillColor(126, 111, 168);
    label->x = x + w / 2;
    label->y = y + h / 2;
    label->isHitTestable = false;
    panels_[placement] = group;
    // The count check keeps `[]` from adding an empty entry for a placement the settings did not
    // name. The values are used only in the log line.
    const json unit = placements_.count(placement) ? placements_[placement] : json::object();
    dprint(app_.print, "admob: banner", placement, unit.value("appId", json()).dump(), unit.value("testMode", json()).dump());
    app_.rt.trace.line("ads panel " + placement);
  }
  request("shown", placement);
  // After a showing the network loads the placement's next ad.
  request("loaded", placement);
}

// Removes without reporting. `panel` returns its own shared pointer, so the group stays alive
// until the map entry is erased.
void admobAds::remove(const std::string& placement) {
  if (placement == "interstitial" && card_.group()) {
    card_.close();
    covering_(false);
  }
  if (auto shown = panel(placement)) {
    shown->removeSelf();
    panels_.erase(placement);
  }
}

void admobAds::prepare(const std::string& placement) {
  app_.rt.trace.line("ads prepare " + placement);
  request("loaded", placement);
}

// Changes only visibility, so the panel stays in panels_ and reveal can show the same one again.
// Placements without a panel, the interstitial card among them, are not affected.
void admobAds::unreveal(const std::string& placement) {
  if (auto shown = panel(placement)) shown->isVisible = false;
}

void admobAds::reveal(const std::string& placement) {
  if (auto shown = panel(placement)) shown->isVisible = true;
}

// Uses find instead of `[]`, so asking about a placement adds nothing to the map.
std::shared_ptr<platform::Group> admobAds::panel(const std::string& placement) const {
  const auto found = panels_.find(placement);
  return found == panels_.end() ? nullptr : found->second;
}

}  // namespace game
