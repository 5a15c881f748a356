/*
 * Keeps a table from placement to URL and web view, and shows each page at a rectangle taken from
 * the caller's option or from defaults. `init` fills the table; `show` creates the view and sends
 * its navigations to `navigated`, which opens clicked links in the browser and rebuilds the page
 * from the option saved by `show`. `wallFlow_` is shared by all placements: pages on the wall host
 * are shown only while it is set, and `navigated` and `leave` change it.
 */
#include "Plugin/webviewAds.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "App.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

// The URL's base name, as the analytics events carry it.
std::string baseNameOf(const std::string& url) { return basename(platform::urlPath(url)); }

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// `onWallHost` compares hosts as exact text, so capitals in the setting are folded here once.
webviewAds::webviewAds(App& app, Report report) : adAdapter(app, std::move(report)), wallHost(app.rt.settings().adsWallHost) {
  std::transform(wallHost.begin(), wallHost.end(), wallHost.begin(), [](unsigned char c) { return std::tolower(c); });
}

void webviewAds::init(const std::map<std::string, std::string>& urls) {
  // All listeners are cut before the first view is removed, so no removal can call `navigated`
  // while the table is being emptied.
  for (auto& [placement, entry] : table_) entry.navigation.disconnect();
  for (auto& [placement, entry] : table_)
    if (entry.view) entry.view->remove();
  table_.clear();
  for (const auto& [placement, url] : urls) table_[placement].url = url;
}

// Loads nothing. An entry that `show` inserted without a URL counts as "fail", like a missing one.
void webviewAds::prepare(const std::string& placement) {
  const auto found = table_.find(placement);
  const char* phase = found != table_.end() && !found->second.url.empty() ? "prepared" : "fail";
  report_({kEvent, {{"phase", phase}, {"response", phase}, {"ads_type", placement}}});
}

// Here x and y are the left top corner, not the centre. On 640 by 960 the footer defaults to (0,
// 860) with size 640 by 100, and each value in the option replaces its own default.
void webviewAds::show(const std::string& placement, const json& option) {
  const float W = app_.config.W, H = app_.config.H;
  const std::map<std::string, std::array<float, 4>> defaults = {{"icon", {0, H / 2 + 10, W, 120}},
                                                                 {"header", {0, 0, W, 100}},
                                                                 {"footer", {0, H - 100, W, 100}},
                                                                 {"wall", {0, 0, W, H}},
                                                                 {"interstitial", {0, 0, W, H}}};
  // A placement without a default rectangle is a banner along the top unless its caller says otherwise.
  const auto known = defaults.find(placement);
  const std::array<float, 4> rect = known == defaults.end() ? std::array<float, 4>{0, 0, W, 100} : known->second;
  const auto number = [&](const char* key, float fallback) { return static_cast<float>(numberOf(option, key, fallback)); };
  const float x = number("x", rect[0]), y = number("y", rect[1]), w = number("width", rect[2]), h = number("height", rect[3]);
  // Saved before any early return, since `navigated` needs it to show the page again.
  options_[placement] = option;
  Placement& entry = table_[placement];
  // With no URL, `prepare` sends the "fail" report.
  if (entry.url.empty()) return prepare(placement);
  if (placement == "rewardedVideo") return startBrowserVideo(entry.url);
  // Outside the wall flow such a page is left out without a report.
  if (onWallHost(entry.url) && !wallFlow_) return;
  if (w <= 0 || h <= 0) return;
  if (entry.view) entry.view->remove();
  // A place remembered from the old view would let `reveal` move the new one there.
  entry.away.reset();
  entry.view = app_.rt.webViews.create(app_.rt.native.layer().get(), x, y, w, h,
                                       {placement, remote_popup::sameOrigin(entry.url, app_.config.urlBase)});
  entry.navigation = entry.view->addNavigationListener(
      [this, placement](const platform::Navigation& n) { navigated(placement, n); });
  entry.view->load(entry.url);
  app_.analytics.logEvent("ads-show", {{"type", placement}, {"url", baseNameOf(entry.url)}});
  report_({kEvent, {{"phase", "showed"}, {"ads_type", placement}}});
}

// The URL and the saved option stay, so the placement can be shown again without `init`.
void webviewAds::remove(const std::string& placement) {
  const auto found = table_.find(placement);
  if (found == table_.end()) return;
  Placement& entry = found->second;
  entry.navigation.disconnect();
  if (entry.view) entry.view->remove();
  entry.view.reset();
  entry.away.reset();
}

// A second call must not pass the test of `away`, or the off-screen position would be stored as
// the place to return to.
void webviewAds::unreveal(const std::string& placement) {
  const auto found = table_.find(placement);
  if (found == table_.end() || !found->second.view || found->second.away) return;
  Placement& entry = found->second;
  entry.away = platform::Point{entry.view->left(), entry.view->top()};
  entry.view->moveTo(2 * app_.config.W, 2 * app_.config.H);
}

void webviewAds::reveal(const std::string& placement) {
  const auto found = table_.find(placement);
  if (found == table_.end() || !found->second.view || !found->second.away) return;
  Placement& entry = found->second;
  entry.view->moveTo(entry.away->x, entry.away->y);
  entry.away.reset();
}

std::shared_ptr<platform::WebView> webviewAds::view(const std::string& placement) const {
  const auto found = table_.find(placement);
  return found == table_.end() ? nullptr : found->second.view;
}

bool webviewAds::onWallHost(const std::string& url) const {
  return !wallHost.empty() && platform::hostOf(url) == wallHost;
}

void webviewAds::navigated(const std::string& placement, const platform::Navigation& n) {
  const bool wallPage = onWallHost(n.url);
  // A failed load ends the flow for any page, but takes views down only when it was on the wall
  // host.
  if (n.error) {
    wallFlow_ = false;
    if (wallPage) leave();
    return;
  }
  if (wallPage) {
    // The phone that reports every navigation counts any; the others (the desktop among them) only the player's taps.
    const bool counted = n.kind == "link" || app_.rt.device().platformName == "iPhone OS";
    if (holds(n.url, "wall")) {
      if (!counted) return;
      // The first counted "wall" address enters the flow and the next one leaves it.
      if (!wallFlow_) wallFlow_ = true;
      else leave();
    } else if (holds(n.url, "open")) {
      app_.rt.openURL(n.url);
      leave();
    }
    return;
  }
  // Only followed links count as clicks; "html#" addresses stay within the page.
  if (n.kind != "link" || holds(n.url, "html#")) return;
  app_.analytics.logEvent("ads-action", {{"type", placement}, {"url", baseNameOf(n.url)}});
  app_.rt.openURL(n.url);
  // A fresh page at the same place.
  remove(placement);
  show(placement, options_[placement]);
  // Cleared after `show`, which still needs the flag to rebuild a page on the wall host.
  wallFlow_ = false;
}

// Only these two placements go; banners such as the header stay.
void webviewAds::leave() {
  for (const char* placement : {"wall", "interstitial"})
    if (view(placement)) remove(placement);
  wallFlow_ = false;
}

void webviewAds::startBrowserVideo(const std::string& url) {
  dprint(app_.print, "webviewAds: no browser video on this desktop for", platform::urlPath(url));
  // Here "failed" is the event's name and `kEvent` its type, while the other reports use `kEvent`
  // as the name.
  report_({"failed", {{"type", kEvent}}});
}

}  // namespace game
