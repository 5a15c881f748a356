#pragma once
// The account: registers a new player, logs a returning one in with the stored id and token,
// and keeps the server's profile as the user record and in "userInfo.txt".
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Module/object.hpp"

namespace game {

struct App;

class user_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kGetCacheEvent = "user_model-getCache";
  static constexpr const char* kInitListenerEvent = "user_model-initListener";
  static constexpr const char* kSetCacheEvent = "user_model-setCache";

  explicit user_model(App& app) : app_(app) {}

  // The user record, empty until the first profile is read.
  json userInfoData = json::object();
  // A field of the user record as a number; `fallback` when absent or not a number.
  double num(const char* key, double fallback) const;

  // POST "user/register.php"; `onGiveUp` hears when the request layer abandoned it.
  void register_(std::function<void()> onGiveUp = {});
  // Handles the stored profile at once (as an answer of type "cacheData"), then logs in.
  void init(const json& uid, const json& token);
  void setCache(const json& profile);
  void getCache();

  // The stored `uid` and `token` when "userInfo.txt" holds both. A file that does not decode
  // is kept aside as "userInfo.txt.bad" so a new registration does not lose it.
  std::optional<std::pair<json, json>> storedAccount();

  // The server's order to log out: once per run, never for a registration's answer. The stored
  // account is kept aside as "userInfo.txt.logout" and the start scene registers anew; the
  // player's progress stays.
  void forcedLogout(const std::string& url);

 private:
  void handle(const Event& answer, const std::string& fallbackType);
  // Takes a profile only from an answer whose `result` is "success".
  void accept(const json& decoded, const std::string& fallbackType);
  json deviceFields(bool login) const;
  App& app_;
  bool loggedOut_ = false;
};

}  // namespace game
