/*
 * Takes profiles from the server or the disk, stores them and rebuilds the user record from them.
 * `handle` unwraps an answer, `accept` checks it, `setCache` writes the file, and `getCache` reads
 * that file back to fill the record, the flags and the player info. The listener event comes last,
 * so its hearers find the new record in place. If the file cannot be read back, the old record
 * stays.
 */
#include "Model/user_model.hpp"

#include "App.hpp"
#include "Controller/playerInfo.hpp"

namespace game {

namespace {
// Only null and false count as false; a number 0 or an empty text is true, since JSON values of
// different types do not compare equal.
bool truthy(const json& v) { return !v.is_null() && v != false; }

json decodeObject(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  json j = decodeOutside(*text);
  return j.is_object() ? j : json(nullptr);
}
}  // namespace

json user_model::deviceFields(bool login) const {
  const auto& d = app_.rt.device();
  json f = {{"app_ver", app_.config.app_ver}, {"platform", d.platformName}, {"model", d.model},
            {"platform_ver", d.systemVersion}};
  if (!app_.config.device_id.empty()) f[login ? "device_id" : "__device_id"] = app_.config.device_id;
  return f;
}

double user_model::num(const char* key, double fallback) const { return numberOf(userInfoData, key, fallback); }

void user_model::register_(std::function<void()> onGiveUp) {
  app_.fnetwork.request(
      app_.config.urlBase + "user/register.php", "POST", [this](const Event& e) { handle(e, "register"); },
      deviceFields(false), std::move(onGiveUp));
}

// The stored profile is accepted before the login is sent, so listeners can hear the init event
// twice: first with `cacheData`, then with the server's answer.
void user_model::init(const json& uid, const json& token) {
  if (auto stored = app_.lib.readText(app_.config.userInfoDataFile)) {
    const json profile = decodeObject(stored);
    if (profile.is_object()) accept({{"result", "success"}, {"type", "cacheData"}, {"profile", profile}}, "cacheData");
  }
  json fields = deviceFields(true);
  fields["uid"] = uid;
  fields["token"] = token;
  app_.fnetwork.request(app_.config.urlBase + "user/init.php", "POST", [this](const Event& e) { handle(e, "login"); },
                        fields);
}

void user_model::handle(const Event& answer, const std::string& fallbackType) {
  if (answer["isError"] == true || !answer["response"].is_string()) return;
  accept(decodeOutside(answer["response"].get<std::string>()), fallbackType);
}

void user_model::accept(const json& decoded, const std::string& fallbackType) {
  if (!decoded.is_object() || decoded.value("result", json()) != "success") return;
  if (!decoded.contains("profile") || !decoded["profile"].is_object()) return;
  json profile = decoded["profile"];
  // Only a login answer is filled up from the stored file. If it brings a `uid` but no `token`,
  // the `uid` is the server's and the `token` the stored one.
  if (fallbackType == "login" && (!profile.contains("uid") || !profile.contains("token"))) {
    // Another server may answer less: keep the stored identity so the account is never lost.
    const json stored = decodeObject(app_.lib.readText(app_.config.userInfoDataFile));
    for (const char* key : {"uid", "token"})
      if (!profile.contains(key) && stored.is_object() && stored.contains(key)) profile[key] = stored[key];
  }
  // The order matters: `setCache` replaces the whole file, so the stored identity has to be merged
  // in before it, and `getCache` reads what was just written.
  setCache(profile);
  getCache();
  dispatchEvent({kInitListenerEvent, {{"type", decoded.value("type", json(fallbackType))}, {"data", profile}}});
}

void user_model::setCache(const json& profile) {
  // The replace handler puts a substitute character where text is not valid UTF-8; the default one
  // would throw and the profile would not be stored.
  app_.lib.writeText(app_.config.userInfoDataFile, profile.dump(-1, ' ', false, json::error_handler_t::replace),
                     platform::Base::Documents, true);
  dispatchEvent({kSetCacheEvent, {{"data", profile}}});
}

void user_model::getCache() {
  const json p = decodeObject(app_.lib.readText(app_.config.userInfoDataFile));
  if (!p.is_object()) return;
  json u = json::object();
  // Stores the field as a number, or the fallback when it is none. A null fallback leaves the key
  // out, so `num` then returns its caller's own fallback.
  auto number = [&](const char* key, const json& fallback) {
    if (auto n = toNumber(p.value(key, json()))) u[key] = *n;
    else if (!fallback.is_null()) u[key] = fallback;
  };
  // Keeps the value in whatever type the server sent it.
  auto same = [&](const char* key, const json& fallback) {
    if (p.contains(key) && !p[key].is_null()) u[key] = p[key];
    else if (!fallback.is_null()) u[key] = fallback;
  };
  // The profile's `uid` becomes `id` in the record, the key under which the shop and story models
  // read it.
  if (p.contains("uid")) u["id"] = p["uid"];
  same("token", nullptr);
  number("item", 0);
  number("login_num", nullptr);
  same("is_incentive", nullptr);
  same("ads_type", "banner");
  number("interstitial", 1);
  number("ads_stage", 1);
  number("page_interval", 3);
  number("icon_interval", 20);
  number("recovery_time", 8);
  same("recover_type", "share");
  number("is_block", nullptr);
  same("is_tested", nullptr);
  same("is_rewarded", nullptr);
  number("rare_item", nullptr);
  for (const char* key : {"is_share", "is_review", "is_debug"}) same(key, nullptr);
  // The record is replaced whole, so a field missing from the new profile does not linger from the
  // old one.
  userInfoData = std::move(u);
  // This flag is only ever raised here, while `isRewarded` below follows each profile both ways.
  if (truthy(p.value("is_tested", json()))) app_.flags.isTested = true;
  app_.flags.isRewarded = truthy(p.value("is_rewarded", json()));
  for (const char* key : {"charge_diff", "roulette_diff"})
    if (auto n = toNumber(p.value(key, json()))) app_.playerInfo.set(key, *n);
  dispatchEvent({kGetCacheEvent, {{"data", p}}});
}

std::optional<std::pair<json, json>> user_model::storedAccount() {
  const std::string& file = app_.config.userInfoDataFile;
  auto text = app_.lib.readText(file);
  if (!text) return std::nullopt;
  const json p = decodeObject(text);
  if (!p.is_object()) {
    // Copied aside first and deleted after, so the damaged file is not met again at the next
    // start.
    app_.lib.keepAside(file, *text, ".bad", true);
    app_.lib.deleteDocument(file);
    return std::nullopt;
  }
  // A null counts as missing. A file that decodes but lacks either value stays where it is.
  if (!p.contains("uid") || !p.contains("token") || p["uid"].is_null() || p["token"].is_null()) return std::nullopt;
  return std::pair{p["uid"], p["token"]};
}

void user_model::forcedLogout(const std::string& url) {
  if (loggedOut_ || url.ends_with("user/register.php")) return;
  // Never reset, so several requests refused at about the same time lead to a single change of
  // scene.
  loggedOut_ = true;
  const std::string& file = app_.config.userInfoDataFile;
  if (auto text = app_.lib.readText(file)) {
    app_.lib.keepAside(file, *text, ".logout", true);
    app_.lib.deleteDocument(file);
  }
  // The file and the record are both emptied before the scene changes, so the start scene does not
  // find the old account.
  userInfoData = json::object();
  app_.sceneFlow.changeScene(scenes::start);
}

}  // namespace game
