#include "server/Endpoints.hpp"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "server/Token.hpp"

namespace server {
namespace {

using nlohmann::json;

constexpr std::string_view kInvalidAccount = "invalid account";

Reply jsonReply(const json& body) { return {200, body.dump()}; }

const std::string* field(const Form& form, std::string_view name) {
  const auto it = form.find(name);
  return it == form.end() ? nullptr : &it->second;
}

// A whole number written as plain decimal digits, no sign or spaces.
std::optional<std::int64_t> wholeNumber(const std::string* text) {
  constexpr std::size_t kMaxDigits = 18;  // always fits in 64 bits
  if (!text || text->empty() || text->size() > kMaxDigits) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size() || (*text)[0] == '-') return std::nullopt;
  return value;
}

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

Reply errorReply(int status, std::string_view reason) {
  return {status, json{{"result", "error"}, {"reason", reason}}.dump()};
}

Endpoints::Endpoints(json profileSettings, std::filesystem::path content, Store& store)
    : profileSettings_(std::move(profileSettings)), content_(std::move(content)), store_(store) {}

Reply Endpoints::registerUser(const Form& form) const {
  DeviceInfo device;
  const std::pair<const char*, std::optional<std::string>*> stored[] = {
      {"app_ver", &device.app_ver},           {"platform", &device.platform}, {"model", &device.model},
      {"platform_ver", &device.platform_ver}, {"__device_id", &device.device_id},
  };
  for (const auto& [name, slot] : stored) {
    const std::string* value = field(form, name);
    if (!value) continue;
    if (value->size() > kMaxStoredField) return errorReply(400, "field too large");
    *slot = *value;
  }
  const std::string token = token::generate();
  const std::int64_t uid = store_.createUser(token::hash(token), device, nowSeconds());
  const auto user = store_.findUser(uid);
  if (!user) throw std::runtime_error("a new user vanished");
  return jsonReply({{"result", "success"}, {"type", "register"}, {"profile", profile(*user, token)}});
}

Reply Endpoints::login(const Form& form) const {
  const auto known = authenticate(form);
  if (!known) return errorReply(200, kInvalidAccount);
  const auto user = store_.recordLogin(known->uid);
  if (!user) return errorReply(200, kInvalidAccount);
  return jsonReply({{"result", "success"}, {"type", "login"}, {"profile", profile(*user, *field(form, "token"))}});
}

Reply Endpoints::setStory(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return errorReply(200, kInvalidAccount);
  const auto storyId = wholeNumber(field(form, "story_id"));
  if (!storyId || *storyId < kFirstStory || *storyId > kLastStory) return errorReply(200, "invalid story_id");
  store_.setStory(user->uid, *storyId);
  return jsonReply({{"result", "success"}});
}

Reply Endpoints::contentList(std::string_view name) const {
  const auto file = content_ / name;
  std::error_code ec;
  if (content_.empty() || !std::filesystem::is_regular_file(file, ec)) return {200, "[]"};
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) return errorReply(500, "content unavailable");
  return {200, std::move(text)};
}

Reply Endpoints::asset(std::string_view name) const {
  const bool plain = !name.empty() && name.front() != '.' &&
                     name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
                         std::string_view::npos;
  const std::string_view ext = plain && name.size() > 4 ? name.substr(name.size() - 4) : std::string_view();
  const char* type = ext == ".png" ? "image/png" : ext == ".jpg" ? "image/jpeg" : nullptr;
  const auto file = content_ / "assets" / std::string(name);
  std::error_code ec;
  if (!type || content_.empty() || !std::filesystem::is_regular_file(file, ec)) return errorReply(404, "unknown asset");
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) return errorReply(500, "content unavailable");
  return {200, std::move(bytes), type};
}

std::optional<User> Endpoints::authenticate(const Form& form) const {
  const auto uid = wholeNumber(field(form, "uid"));
  const std::string* presented = field(form, "token");
  if (!uid || !presented) return std::nullopt;
  auto user = store_.findUser(*uid);
  if (!user || !token::matches(*presented, user->token_hash)) return std::nullopt;
  return user;
}

json Endpoints::profile(const User& user, std::string_view token) const {
  json p = profileSettings_;
  p["uid"] = user.uid;
  p["token"] = token;
  p["item"] = user.item;
  p["login_num"] = user.login_num;
  return p;
}

}  // namespace server
