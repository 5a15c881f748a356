/*
 * Shows four kinds of house web page in the native layer and reports when each is shown and
 * closed. `init` supplies the URLs; `show` checks the type and its URL, then hands over to that
 * type's own method, which fills a `Shown` with group, view and listeners. An occupied slot
 * ignores a second showing. An animated close moves group and view out of the slot into the
 * tween's callback, so the slot is free while the old panel still plays out. The interstitial's
 * page is loaded ahead off screen, moved into its frame when shown and replaced after the close.
 */
#include "Plugin/vomelAds.hpp"

#include "App.hpp"
#include "Module/display.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A tween of `time` ms that ends with its object, so nothing needs to hold it: `set` gives the
// values it moves to.
void animate(App& app, const platform::ObjectPtr& obj, double time, platform::easing::Fn ease,
             const std::function<void(platform::Tween&)>& set, std::function<void(platform::DisplayObject&)> done = {}) {
  // `set` runs before this function returns, so callers may pass lambdas that capture their locals
  // by reference; `done` runs later and must hold by value whatever it uses.
  platform::Tween tween;
  tween.time = time;
  tween.easing = ease;
  tween.onComplete = std::move(done);
  set(tween);
  app.rt.transitions.to(obj, std::move(tween)).release();
}

using platform::easing::linear;

}  // namespace

// The listeners go first, so that nothing the removal sets off can reach them, then the view, then
// the group around it. Null members are skipped, so clearing an empty or moved-from slot does no
// harm.
void vomelAds::Shown::clear() {
  held.clear();
  if (view) view->remove();
  if (group) group->removeSelf();
  view.reset();
  group.reset();
}

// On a 640 by 960 screen the interstitial's centre starts at (320, 536), 56 below the middle.
vomelAds::vomelAds(App& app, Report report)
    : adAdapter(app, std::move(report)), interstitialAt_{app.config.W / 2, app.config.H / 2 + 56} {}

void vomelAds::report(const char* phase, const std::string& type) {
  app_.rt.trace.line(std::string("ads house ") + phase + " " + type);
  report_({type, {{"type", kType}, {"phase", phase}}});
}

// Takes the page's centre, relative to `parent`, and turns it into the left top corner: centre
// (320, 530) with size 540 by 760 gives (50, 150). Loading starts here, before the caller has the
// view.
std::shared_ptr<platform::WebView> vomelAds::newView(platform::Group* parent, const std::string& type, float cx, float cy,
                                                     float w, float h) {
  const std::string& url = urls_[type];
  auto view = app_.rt.webViews.create(parent, cx - w / 2, cy - h / 2, w, h,
                                      {"vomel-" + type, remote_popup::sameOrigin(url, app_.config.urlBase)});
  view->load(url);
  return view;
}

void vomelAds::init(const std::map<std::string, std::string>& urls) {
  urls_ = urls;
  // This also replaces a page preloaded from an earlier map.
  if (urls_.count("interstitial")) preloadInterstitial();
}

void vomelAds::show(const std::string& type, const json& option) {
  // The name is checked before `urls_[type]` below, which inserts an empty URL for a key it lacks,
  // so unknown names never enter the map.
  if (type != "wall" && type != "affiliate" && type != "interstitial" && type != "pomkari") {
    dprint(app_.print, "vomelAds: no house ad of the type", type);
    return;
  }
  if (urls_[type].empty()) {
    dprint(app_.print, "vomelAds: no page for", type);
    return;
  }
  if (type == "wall") showWall(option);
  else if (type == "affiliate") showAffiliate(option);
  else if (type == "interstitial") showInterstitial(option);
  else showPomkari(option);
}

void vomelAds::remove(const std::string& type) {
  if (type == "interstitial") closeInterstitial(true);
  else if (type == "pomkari") closePomkari();
}

// A panel already closing with its animation has given up its slot, so it is passed over here and
// removed by its own tween's callback.
void vomelAds::takeAway() {
  if (wall_.group) closeWall(false);
  if (affiliate_.group) closeAffiliate(false);
  if (interstitialShown_) closeInterstitial(false);
  if (pomkari_.group) closePomkari();
}

void vomelAds::prepareList(const json& list) {
  // A list that is not an array counts as empty; entries whose `image` is not a web address are
  // passed over, and the outcome of a fetch is ignored.
  for (const json& entry : list.is_array() ? list : json::array())
    if (entry.is_object() && entry.contains("image") && entry["image"].is_string()) {
      const std::string image = entry["image"];
      if (startsWith(image, "http://") || startsWith(image, "https://")) fetchImage(app_, image, [](bool) {});
    }
}

// A page that is playing its closing animation is no longer found here, nor is the preloaded
// interstitial.
std::shared_ptr<platform::WebView> vomelAds::view(const std::string& type) const {
  const Shown* shown = type == "wall"           ? &wall_
                       : type == "affiliate"    ? &affiliate_
                       : type == "interstitial" ? &interstitial_
                       : type == "pomkari"      ? &pomkari_
                                                : nullptr;
  return shown ? shown->view : nullptr;
}

void vomelAds::showWall(const json& option) {
  if (wall_.group) return;
  const float W = app_.config.W, H = app_.config.H;
  const std::string direction = option.is_object() ? option.value("direction", std::string("right")) : "right";
  // The group is placed by its centre, so each start lies one whole screen from the middle: at 640
  // by 960, "right" starts at (960, 480) and "left" at (-320, 480), and both end at (320, 480). An
  // unknown direction counts as "right".
  wallStart_ = direction == "left"     ? platform::Point{-W / 2, H / 2}
               : direction == "top"    ? platform::Point{W / 2, -H / 2}
               : direction == "bottom" ? platform::Point{W / 2, 1.5f * H}
                                       : platform::Point{1.5f * W, H / 2};
  auto& display = app_.rt.display;
  wall_.group = display.newGroup(app_.rt.native.layer().get());
  wall_.group->x = wallStart_.x;
  wall_.group->y = wallStart_.y;
  auto background = newBackdrop(app_, wall_.group.get(), 30, 37, 70, 255);
  background->x = 0;
  background->y = 0;
  // The centre is the group's own origin, so the page spans -W/2 to W/2 and fills the screen once
  // the group reaches the middle.
  wall_.view = newView(wall_.group.get(), "wall", 0, 0, W, H);
  wall_.held += wall_.view->addNavigationListener([this](const platform::Navigation& n) {
    if (n.kind != "link") return;
    // "store" is looked for first, so an address holding both words opens in the browser. The wall
    // then goes without sliding.
    if (holds(n.url, "store")) {
      app_.rt.openURL(n.url);
      closeWall(false);
    } else if (holds(n.url, "close")) {
      closeWall(true);
    }
  });
  animate(app_, wall_.group, kSlideMs, platform::easing::inQuad, [&](platform::Tween& t) { t.x = W / 2; t.y = H / 2; });
  // Reported as the slide begins, not when it ends.
  report("showed", "wall");
}

void vomelAds::closeWall(bool slide) {
  if (!slide) {
    wall_.clear();
    return report("closed", "wall");
  }
  // The view goes back where it came from; it takes no more navigations meanwhile.
  wall_.held.clear();
  // Moving both out empties the slot, so `showWall` may start a new wall during the slide; the
  // callback's copy of `view` keeps the old one alive until it is removed.
  auto group = std::move(wall_.group);
  auto view = std::move(wall_.view);
  wall_.clear();
  // `wallStart_` is read before `animate` returns, so a wall shown during the slide cannot change
  // where this one goes.
  animate(app_, group, kSlideMs, platform::easing::inQuad, [&](platform::Tween& t) { t.x = wallStart_.x; t.y = wallStart_.y; },
          [this, view](platform::DisplayObject& g) {
             view->remove();
             g.removeSelf();
             report("closed", "wall");
           });
}

void vomelAds::showAffiliate(const json& option) {
  if (affiliate_.group) return;
  const float W = app_.config.W, H = app_.config.H;
  const auto number = [&](const char* key, float fallback) { return static_cast<float>(numberOf(option, key, fallback)); };
  // Without options a 640 by 960 screen gets a page of 540 by 760 centred at (320, 530).
  const float cx = number("x", W / 2), cy = number("y", H / 2 + 50);
  const float w = number("width", W - 100), h = number("height", H - 200);
  affiliate_.group = app_.rt.display.newGroup(app_.rt.native.layer().get());
  // The dim layer must stay the group's first child: `closeAffiliate` fades child 0.
  auto dim = newBackdrop(app_, affiliate_.group.get(), 0, 0, 0, 220);
  dim->alpha = 0;
  animate(app_, dim, kGrowMs, linear, [&](platform::Tween& t) { t.alpha = 220.f; });
  auto close = newImage(app_, affiliate_.group.get(), "Plugin/ads/Images/closeIcon.png");
  close->x = W - 90;
  close->y = 60;
  close->value = "vomel-affiliate-close";
  affiliate_.held += close->addTapListener([this](const platform::TapEvent&) {
    closeAffiliate(true);
    return true;
  });
  affiliate_.view = newView(affiliate_.group.get(), "affiliate", cx, cy, w, h);
  affiliate_.view->group()->xScale = affiliate_.view->group()->yScale = 0.1f;
  animate(app_, affiliate_.view->group(), kGrowMs, platform::easing::outBack, [&](platform::Tween& t) { t.xScale = 1.f; t.yScale = 1.f; });
  affiliate_.held += affiliate_.view->addNavigationListener([this](const platform::Navigation& n) {
    if (n.kind != "link") return;
    if (holds(n.url, "product")) {
      app_.rt.openURL(n.url);
      closeAffiliate(true);
    } else if (holds(n.url, "close")) {
      closeAffiliate(true);
    }
  });
  report("showed", "affiliate");
}

void vomelAds::closeAffiliate(bool animated) {
  if (!animated) {
    affiliate_.clear();
    return report("closed", "affiliate");
  }
  // Taps and links are cut off first, since a second close during the animation would find no
  // group to work on.
  affiliate_.held.clear();
  auto group = std::move(affiliate_.group);
  auto view = std::move(affiliate_.view);
  affiliate_.clear();
  // Nothing in the closing panel takes a tap any more.
  for (const auto& child : group->children()) child->blocksTouches = false;
  animate(app_, view->group(), kGrowMs, linear, [&](platform::Tween& t) { t.xScale = 0.1f; t.yScale = 0.1f; });
  // Both tweens last `kGrowMs`; the cleanup hangs on this one, whose callback holds group and view
  // until then.
  animate(app_, group->child(0), kGrowMs, linear, [&](platform::Tween& t) { t.alpha = 0.f; },
          [this, group, view](platform::DisplayObject&) {
             view->remove();
             group->removeSelf();
             report("closed", "affiliate");
           });
}

// An earlier page is removed first, so at most one waits. With W 640 and width 600 the centre is
// 1280 + 300 = 1580, which puts the left edge at 1280, out of sight.
void vomelAds::preloadInterstitial() {
  if (preloaded_) preloaded_->remove();
  preloaded_ = newView(app_.rt.native.layer().get(), "interstitial", 2 * app_.config.W + interstitialWidth_ / 2,
                       interstitialAt_.y, interstitialWidth_, interstitialHeight_);
}

void vomelAds::showInterstitial(const json& option) {
  if (interstitialShown_) return;
  interstitialShown_ = true;
  const float W = app_.config.W, H = app_.config.H;
  const auto number = [&](const char* key, float fallback) { return static_cast<float>(numberOf(option, key, fallback)); };
  // Whatever the option leaves out keeps its value from the last showing; the next preload uses
  // these values too.
  interstitialAt_ = {number("x", interstitialAt_.x), number("y", interstitialAt_.y)};
  interstitialWidth_ = number("width", interstitialWidth_);
  interstitialHeight_ = number("height", interstitialHeight_);
  auto& display = app_.rt.display;
  interstitial_.group = display.newGroup(app_.rt.native.layer().get());
  // This layer is child 0 and the frame child 1; `closeInterstitial` animates them by these
  // positions.
  auto layer = newBackdrop(app_, interstitial_.group.get(), 0, 0, 0, 200);
  layer->alpha = 0;
  animate(app_, layer, kFadeMs, linear, [&](platform::Tween& t) { t.alpha = 200.f; });
  auto frame = display.newGroup(interstitial_.group.get());
  frame->x = W / 2;
  frame->y = H / 2;
  auto picture = newImage(app_, frame.get(), "Images/ads/popup.jpg");
  picture->x = 0;
  picture->y = 0;
  // 780 serves when the picture gives no height. The tap strip below is then 390 - 80 = 310 under
  // the frame's centre and reaches the picture's lower edge at 390.
  const float frameHeight = picture->height() > 0 ? picture->height() : 780;
  auto closeArea = newHitArea(app_, frame.get(), -300, frameHeight / 2 - 80, 600, 80, "vomel-interstitial-close");
  interstitial_.held += closeArea->addTapListener([this](const platform::TapEvent&) {
    closeInterstitial(true);
    return true;
  });
  if (!preloaded_) preloadInterstitial();
  // The move leaves `preloaded_` null, which lets the end of `closeInterstitial` load the next
  // page.
  interstitial_.view = std::move(preloaded_);
  frame->insert(interstitial_.view->group());
  const float lower = app_.rt.device().platformName == "Android" ? 10.f : 0.f;
  // Inside the frame, positions count from the screen's middle: centre (320, 536) with size 600 by
  // 500 on 640 by 960 gives (-300, -194), or (-300, -184) on Android.
  interstitial_.view->moveTo(interstitialAt_.x - W / 2 - interstitialWidth_ / 2,
                             interstitialAt_.y + lower - H / 2 - interstitialHeight_ / 2);
  interstitial_.held += interstitial_.view->addNavigationListener([this](const platform::Navigation& n) {
    if (n.kind != "link") return;
    // Addresses with "html#" stay in the page, and among them only one that also holds "close"
    // shuts the ad; other links open in the browser.
    if (!holds(n.url, "html#")) {
      app_.rt.openURL(n.url);
      closeInterstitial(true);
    } else if (holds(n.url, "close")) {
      closeInterstitial(true);
    }
  });
  frame->yScale = 0.1f;
  // "showed" is reported only once the frame has its full height.
  animate(app_, frame, kGrowMs, platform::easing::outExpo, [&](platform::Tween& t) { t.yScale = 1.f; },
          [this](platform::DisplayObject&) { report("showed", "interstitial"); });
}

void vomelAds::closeInterstitial(bool animated) {
  if (!interstitialShown_) return report("closed", "interstitial");
  interstitialShown_ = false;
  interstitial_.held.clear();
  auto group = std::move(interstitial_.group);
  auto view = std::move(interstitial_.view);
  interstitial_.clear();
  if (animated) app_.sound.play(app_.sound.entry("push"));
  // Reported before the animation, whereas the wall and the affiliate panel report after theirs.
  report("closed", "interstitial");
  // Both ways of closing end here. The test of `preloaded_` keeps a page that `init` loaded during
  // the animation.
  const auto done = [this, group, view] {
    view->remove();
    group->removeSelf();
    if (!preloaded_ && urls_.count("interstitial")) preloadInterstitial();
  };
  if (!animated) return done();
  for (const auto& child : group->children()) child->blocksTouches = false;
  animate(app_, group->child(0), kFadeMs, linear, [&](platform::Tween& t) { t.alpha = 0.f; });
  // The frame takes 230 ms and the dim layer 100, so the cleanup waits for the longer one.
  animate(app_, group->child(1), kGrowMs, platform::easing::inExpo, [&](platform::Tween& t) { t.yScale = 0.1f; t.alpha = 0.f; },
          [done](platform::DisplayObject&) { done(); });
}

void vomelAds::showPomkari(const json& option) {
  if (pomkari_.group) return;
  // An empty option keeps the last place. Otherwise the frame follows the page: x 200 and y 300
  // without "bg_x" and "bg_y" put it at (235, 300).
  if (option.is_object() && !option.empty()) {
    const auto number = [&](const char* key, float fallback) { return static_cast<float>(numberOf(option, key, fallback)); };
    pomkariAt_ = {number("x", pomkariAt_.x), number("y", pomkariAt_.y)};
    pomkariWidth_ = number("width", pomkariWidth_);
    pomkariHeight_ = number("height", pomkariHeight_);
    pomkariFrameAt_ = {number("bg_x", pomkariAt_.x + 35), number("bg_y", pomkariAt_.y)};
  }
  pomkari_.group = app_.rt.display.newGroup(app_.rt.native.layer().get());
  // The frame goes in first because `unreveal` and `reveal` switch child 0.
  auto frame = newImage(app_, pomkari_.group.get(), "Images/ads/ads.png");
  frame->x = pomkariFrameAt_.x;
  frame->y = pomkariFrameAt_.y;
  pomkari_.view = newView(pomkari_.group.get(), "pomkari", pomkariAt_.x, pomkariAt_.y, pomkariWidth_, pomkariHeight_);
  // `closePomkari` leaves this flag alone, so an ad closed while away would otherwise make
  // `unreveal` ignore the new one.
  pomkariAway_ = false;
  pomkari_.held += pomkari_.view->addNavigationListener([this](const platform::Navigation& n) {
    if (n.kind == "link" && !holds(n.url, "html#")) app_.rt.openURL(n.url);
  });
  report("showed", "pomkari");
}

void vomelAds::closePomkari() {
  pomkari_.clear();
  report("closed", "pomkari");
}

void vomelAds::unreveal(const std::string& type) {
  if (type != "pomkari" || !pomkari_.view || pomkariAway_) return;
  pomkariAway_ = true;
  // Moving instead of removing keeps the page and its listener for `reveal`, which works out the
  // corner again from the stored centre.
  pomkari_.view->moveTo(2 * app_.config.W, 2 * app_.config.H);
  // On the desktop the frame lies in the page's layer, above the scene, so it leaves with it.
  pomkari_.group->child(0)->isVisible = false;
}

void vomelAds::reveal(const std::string& type) {
  if (type != "pomkari" || !pomkari_.view || !pomkariAway_) return;
  pomkariAway_ = false;
  pomkari_.view->moveTo(pomkariAt_.x - pomkariWidth_ / 2, pomkariAt_.y - pomkariHeight_ / 2);
  pomkari_.group->child(0)->isVisible = true;
}

}  // namespace game
