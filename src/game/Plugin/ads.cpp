/*
 * Routes ad placements to one of four adapters and keeps the table of what is showing. init waits
 * for the user's id, sendSettingsRequest fetches the settings, and adopt stores them, reports them
 * and starts the adapters the routing needs; until then show parks requests in pending. Afterwards
 * show, remove, prepare, unreveal and reveal look up the placement's service and pass the call to
 * its adapter. Events come back through callbacks set in the constructor, some by way of relays
 * that also call hide and display. Those two share showing_ads and hidden, which decide what
 * leaves the view and what returns.
 */
#include "Plugin/ads.hpp"

#include <set>

#include "App.hpp"
#include "Module/fatal.hpp"

namespace game {

namespace {

constexpr double kWaitForUserMs = 100;

// Only real JSON numbers count: unlike `toNumber`, a string such as "3" gives 0 here.
double numberOr0(const json& v) { return v.is_number() ? v.get<double>() : 0; }

// A field that is absent, null or not a string gives the empty string, so callers test only for
// empty. `e` must be a JSON object, because nlohmann's `value` throws on other types.
std::string textOf(const json& e, const char* key) {
  const json v = e.value(key, json());
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

// The adapters are declared before `app_` and so are built before it. Their callbacks reach `app_`
// and the tables through `this`, so no adapter may report until this constructor has finished.
ads::ads(App& app)
    : service{{"banner", "nend"}, {"header", "nend"}, {"footer", "nend"}, {"icon", "nend"}, {"wall", "applipromotion"}},
      failLoads(app.rt.settings().adsFail),
      chartboost(app, [this](const Event& e) { dispatchEvent(e); }, [this](bool on) { cover(on); }),
      admob(app, [this](const Event& e) { relayBanner(e); }, [this](bool on) { cover(on); }),
      webview(app, [this](const Event& e) { dispatchEvent(e); }),
      vomel(app, [this](const Event& e) { relayHouse(e); }),
      app_(app) {
  const std::string assets = app.config.urlBase + "/assets/";
  native_icon = json::array({{{"id", 20160128}, {"name", "ブリネルの花屋さん"}, {"image", assets + "brinelle_icon.png"}}});
  native_chara = json::array({{{"id", 20160128}, {"name", "ブリネルの花屋さん"}, {"image", assets + "brinelle_chara.png"}}});
}

// Calls itself again every 100 ms until the user record has an "id", since the request below reads
// that field without a check.
void ads::init() {
  if (!app_.user_model.userInfoData.contains("id")) {
    waitForUser_ = app_.rt.timers.performWithDelay(kWaitForUserMs, [this](const platform::Timers::Fired&) { init(); });
    return;
  }
  sendSettingsRequest();
}

// Needs "id" in the user record: reading a missing key from a const json object is undefined
// behaviour. Each sending builds the fields anew, so a user without "login_num" gets a fresh draw
// from 1 to 100 when the request is repeated.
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
        // Text that does not decode becomes an empty object, so adopt still runs and the game
        // starts on the default routing instead of leaving every show pending.
        adopt(answer.is_object() ? answer : json::object());
      },
      // The start waits for these settings, so a request given up is sent again once its alert
      // is answered.
      fields, [this] { sendSettingsRequest(); });
}

// Takes an object only. The routing is merged over the defaults, while the single values are
// replaced: an empty answer keeps `service` and both native lists but gives stages 0, switch
// "banner", a null popup_id and hidden_wall false.
void ads::adopt(const json& answer) {
  const json list = answer.value("ads", json::array());
  for (const json& entry : list.is_array() ? list : json::array()) {
    if (!entry.is_object()) continue;
    const std::string type = textOf(entry, "type"), by = textOf(entry, "service");
    if (type.empty()) continue;
    // An entry without a "service" stores an empty name, which takes the placement away from its
    // default service. With type "banner", service "vomel" and url "u", the banner moves to the
    // house ads and "u" goes into houseUrls.
    service[type] = by;
    if (const std::string url = textOf(entry, "url"); !url.empty()) (by == "vomel" ? houseUrls : webviewUrls)[type] = url;
    // The credentials are one per service, so the last entry naming that service decides them;
    // admobPlacements keeps its values per placement.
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
  // Any value except null and false turns this on, even 0 or an empty string, because nlohmann
  // does not treat those as equal to false. The event below carries the value itself, with null
  // sent as false.
  hidden_wall = !wall.is_null() && wall != false;
  Event report{kHiddenWallEvent, {{"result", wall.is_null() ? json(false) : wall}}};
  if (answer.contains("share")) report.fields["share"] = answer["share"];
  // Sent while `initialised` is still false, so a show called during this event waits in pending
  // for its retry.
  dispatchEvent(report);
  prepare_self(native_icon);
  prepare_self(native_chara);
  // Each adapter the routing needs starts; the web-view ads always do, as the defaults route to them.
  std::set<std::string> services{"nend"};
  // The set starts each adapter once however many placements use it. "applipromotion" is folded
  // into "nend" because both are served by `webview`.
  for (const auto& [placement, by] : service) services.insert(by == "applipromotion" ? "nend" : by);
  for (const std::string& by : services) {
    if (by == "chartboost") chartboost.start(chartboostAppId, chartboostSignature);
    else if (by == "admob") admob.start(admobAppId, admobPlacements);
    else if (by == "nend") webview.init(webviewUrls);
    else if (by == "vomel") vomel.init(houseUrls);
    else continue;
    app_.rt.trace.line("ads start " + by);
  }
  // Set last, so that no show reaches an adapter before its start or init call.
  initialised = true;
}

void ads::show(const std::string& placement, const json& option) {
  if (placement.empty()) fatal("Fatal error : not found type");
  if (!initialised) {
    // Calls and retries before the settings answer share one count; the first call's option holds.
    auto [it, fresh] = pending.try_emplace(placement);
    Pending& wait = it->second;
    if (fresh) wait.option = option;
    // The first call makes the count 1 and sets a timer. A lone show is tried again nine times,
    // and the tenth attempt, about 900 ms after the first, sets no further timer.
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
  // Entered before the service is looked up, so a placement nobody serves, or one whose load
  // fails, also stays in the table until it is removed.
  showing_ads[placement] = shown;
  const std::string by = serviceOf(placement);
  adAdapter* adapter = adapterFor(by);
  if (!adapter) return;
  if (failLoads) {
    app_.rt.trace.line("ads failed " + placement);
    if (placement == "interstitial" || placement == "rewardedVideo") dispatchEvent({kFailedEvent});
    return;
  }
  if (by == "vomel" && placement == "interstitial") {
    // The connection is kept by placement so that remove can drop an interstitial still waiting
    // its 800 ms.
    houseDelay_[placement] = app_.rt.timers.performWithDelay(
        kHouseInterstitialMs, [this, shown](const platform::Timers::Fired&) { vomel.show("interstitial", shown); });
    return;
  }
  adapter->show(placement, shown);
}

const std::shared_ptr<platform::Group>& ads::interstitialCard() const {
  return chartboost.interstitialCard() ? chartboost.interstitialCard() : admob.interstitialCard();
}

std::string ads::serviceOf(const std::string& placement) const {
  const auto routed = service.find(placement);
  return routed == service.end() ? std::string() : routed->second;
}

// Both web-view service names share one adapter. An empty or unknown name gives null, which every
// caller checks, so such a placement is passed over quietly.
adAdapter* ads::adapterFor(const std::string& by) {
  if (by == "chartboost") return &chartboost;
  if (by == "admob") return &admob;
  if (by == "nend" || by == "applipromotion") return &webview;
  if (by == "vomel") return &vomel;
  return nullptr;
}

void ads::cover(bool on) {
  if (on) hide("interstitial");
  else display("interstitial");
}

// On iOS, a banner network ad that reports "shown" sends every showing placement but the
// interstitial out of view, and the timer brings them back 500 ms later. The event is relayed on
// every platform.
void ads::relayBanner(const Event& e) {
  if (e.name == "adsRequest" && e.text("phase") == "shown" && e["isError"] != true &&
      app_.rt.device().platformName == "iPhone OS") {
    hide("interstitial");
    admobCover_ = app_.rt.timers.performWithDelay(kAdmobCoverMs,
                                                  [this](const platform::Timers::Fired&) { display("interstitial"); });
  }
  dispatchEvent(e);
}

// The event's name is used as the placement, so the house ad itself is left out of both hide and
// display. Listeners get the event before the table changes. "pomkari" is passed on without
// touching the other placements.
void ads::relayHouse(const Event& e) {
  dispatchEvent(e);
  if (e.name == "pomkari") return;
  if (e.text("phase") == "showed") {
    hide(e.name);
  } else if (e.text("phase") == "closed") {
    display(e.name);
    showing_ads.erase(e.name);
  }
}

// Also works for a show that has not gone out yet: the pending retry and the delayed house
// interstitial are dropped before the adapter is asked.
void ads::remove(const std::string& placement, const json&) {
  if (placement.empty()) fatal("Fatal error : not found type");
  pending.erase(placement);
  houseDelay_.erase(placement);
  if (adAdapter* adapter = adapterFor(serviceOf(placement))) adapter->remove(placement);
  showing_ads.erase(placement);
}

void ads::prepare(const std::string& placement) {
  if (placement.empty()) fatal("Fatal error : not found type");
  app_.rt.trace.line("ads prepare " + placement);
  const std::string by = serviceOf(placement);
  // The house ads and the wall network load nothing ahead.
  if (by == "vomel" || by == "applipromotion") return;
  if (adAdapter* adapter = adapterFor(by)) adapter->prepare(placement);
}

void ads::unreveal(const std::string& placement) {
  if (adAdapter* adapter = adapterFor(serviceOf(placement))) adapter->unreveal(placement);
}

void ads::reveal(const std::string& placement) {
  if (adAdapter* adapter = adapterFor(serviceOf(placement))) adapter->reveal(placement);
}

// Only copies entries into `hidden`; showing_ads keeps them, since a placement out of view has
// still not been removed.
void ads::hide(const std::string& except) {
  for (const auto& [placement, option] : showing_ads) {
    if (placement == except) continue;
    hidden[placement] = option;
    unreveal(placement);
  }
}

void ads::display(const std::string& except) {
  for (const auto& [placement, option] : hidden)
    if (placement != except && placement != "rewardedVideo") reveal(placement);
  // Forgets the skipped placements too, so a later display does not bring them back unless hide
  // has recorded them again.
  hidden.clear();
}

void ads::destroy() {
  vomel.takeAway();
  hidden.clear();
}

void ads::prepare_self(const json& list) { vomel.prepareList(list); }

}  // namespace game
