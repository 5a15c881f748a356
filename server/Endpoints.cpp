/*
 * Builds the replies to the game's requests: a parsed form or a name goes in, a Reply comes out.
 * Login and story changes check uid and token through authenticate before they change the user in
 * the store, and registration hands out the token those checks need. Content routes read files
 * through content_, answering an absent file with an empty list, an empty object or a 404.
 * contentJson parses such a file and fills in the server's address, while fileReply sends the
 * bytes untouched with their tag. withAdsOrder takes a finished reply and may rewrite it.
 */
#include "server/Endpoints.hpp"

#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <utility>

#include "server/FormFields.hpp"
#include "server/Token.hpp"

namespace server {
namespace {

using nlohmann::json;

// A file name of letters, digits, '.', '_' and '-' that does not start with a dot.
bool plainName(std::string_view name) {
  // With no slash allowed and a leading dot refused, "../x" and ".." both fail, so a name that
  // passes stays a single path component.
  return !name.empty() && name.front() != '.' &&
         name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
             std::string_view::npos;
}

// Content files name the server's own address as "{base}" (ending in '/').
void replaceBase(json& value, std::string_view base) {
  constexpr std::string_view kBase = "{base}";
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    for (auto at = text.find(kBase); at != std::string::npos; at = text.find(kBase, at + base.size()))
      text.replace(at, kBase.size(), base);
    value = std::move(text);
  } else if (value.is_structured()) {
    for (auto& item : value) replaceBase(item, base);
  }
}

// A form field the server keeps, and where it goes.
using StoredField = std::pair<const char*, std::optional<std::string>*>;

// Copies the fields sent into their places; false when one is longer than a stored field may be.
bool takeStored(const Form& form, std::span<const StoredField> fields) {
  for (const auto& [name, slot] : fields) {
    const std::string* value = field(form, name);
    if (!value) continue;
    // Fields before this one may already be copied, so callers drop the whole record on false.
    if (value->size() > kMaxStoredField) return false;
    *slot = *value;
  }
  return true;
}

}  // namespace

Reply errorReply(int status, std::string_view reason) {
  return {status, json{{"result", "error"}, {"reason", reason}}.dump()};
}

std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Endpoints::Endpoints(json profileSettings, std::filesystem::path content, Store& store, LedgerSettings ledger, Clock clock)
    : profileSettings_(std::move(profileSettings)),
      content_(std::move(content)),
      store_(store),
      ledger_(std::move(ledger)),
      clock_(std::move(clock)) {}

Reply Endpoints::registerUser(const Form& form) const {
  DeviceInfo device;
  const StoredField stored[] = {
      {"app_ver", &device.app_ver},           {"platform", &device.platform}, {"model", &device.model},
      {"platform_ver", &device.platform_ver}, {"__device_id", &device.device_id},
  };
  if (!takeStored(form, stored)) return errorReply(400, "field too large");
  const std::string token = token::generate();
  // The store gets just the hash, so the plain token made above must go back in this reply: it
  // cannot be read from the store later.
  const std::int64_t uid = store_.createUser(token::hash(token), device, clock_(), ledger_.start_items);
  const auto user = store_.findUser(uid);
  if (!user) throw std::runtime_error("a new user vanished");
  return jsonReply({{"result", "success"}, {"type", "register"}, {"profile", profile(*user, token)}});
}

Reply Endpoints::login(const Form& form, std::string_view base) const {
  const auto known = authenticate(form);
  if (!known) return invalidAccount();
  // An account missing by now gets the same answer as a failed check. The user returned here, not
  // the one from authenticate, fills the profile.
  const auto user = store_.recordLogin(known->uid);
  if (!user) return invalidAccount();
  // The token is echoed from the form because the store was given just its hash; authenticate has
  // already refused a form without one, so the dereference holds.
  json answer = {{"result", "success"}, {"type", "login"}, {"profile", profile(*user, *field(form, "token"))}};
  if (content_.get("popup.json")) answer["remote_popup"] = std::string(base) + "popup/show.php";
  return jsonReply(answer);
}

Reply Endpoints::registerPush(const Form& form) const {
  PushDevice device;
  const StoredField stored[] = {
      {"platform", &device.platform}, {"language", &device.language}, {"app_ver", &device.app_ver}};
  if (!takeStored(form, stored)) return errorReply(400, "field too large");
  // Ids are the registry's own tokens; anything else names no registration.
  std::optional<std::string> known;
  // An id of the wrong length or with other characters, capitals included, is dropped rather than
  // refused, and the device registers as if it had sent none.
  if (const std::string* id = field(form, "id"); id && id->size() == token::kHexDigits &&
                                                 id->find_first_not_of("0123456789abcdef") == std::string::npos)
    known = *id;
  const std::string id = store_.registerPush(known, token::generate(), device, clock_());
  json tags = json::object();
  for (const auto& [name, slot] : stored)
    if (*slot) tags[name] = **slot;
  json answer = {{"result", "success"}, {"id", id}, {"recovery", true}, {"tags", tags}};
  if (auto texts = contentJson("push.json", ""); texts && texts->is_object() && texts->contains("alert"))
    answer["alert"] = (*texts)["alert"];
  return jsonReply(answer);
}

Reply Endpoints::popup(std::string_view base) const {
  return jsonReply(contentJson("popup.json", base).value_or(json::array()));
}

Reply Endpoints::setStory(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return invalidAccount();
  const auto storyId = wholeNumber(field(form, "story_id"));
  if (!storyId || *storyId < kFirstStory || *storyId > kLastStory) return errorReply(200, "invalid story_id");
  store_.setStory(user->uid, *storyId);
  return jsonReply({{"result", "success"}});
}

namespace {

// A content file's reply, tagged so a client holding it gets a 304.
Reply fileReply(const ContentFile& file, std::string type) {
  Reply reply(200, file.bytes, std::move(type));
  reply.etag = file.etag;
  return reply;
}

}  // namespace

Reply Endpoints::contentList(std::string_view name) const {
  const auto file = content_.get(name);
  // The bytes go out unparsed, so "{base}" is not replaced here as it is in contentJson.
  return file ? fileReply(*file, "application/json") : Reply(200, "[]");
}

Reply Endpoints::asset(std::string_view name) const {
  // The last four characters decide the type: "a.png" gives ".png". A refused name leaves ext
  // empty, so no type is found and content_ is not asked. Capitals such as ".PNG" do not match.
  const std::string_view ext = plainName(name) && name.size() > 4 ? name.substr(name.size() - 4) : std::string_view();
  const char* type = ext == ".png" ? "image/png" : ext == ".jpg" ? "image/jpeg" : nullptr;
  const auto file = type ? content_.get(std::filesystem::path("assets") / std::string(name)) : nullptr;
  if (!file) return errorReply(404, "unknown asset");
  return fileReply(*file, type);
}

// No value means the file is absent, which callers can replace with a default; a file that is not
// JSON throws instead. Each call parses afresh, so filling in base leaves the shared bytes in
// content_ unchanged.
std::optional<json> Endpoints::contentJson(std::string_view name, std::string_view base) const {
  const auto file = content_.get(name);
  if (!file) return std::nullopt;
  json doc = json::parse(file->bytes, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error("content is not JSON: " + std::string(name));
  replaceBase(doc, base);
  return doc;
}

Reply Endpoints::resourceList(std::string_view base) const {
  return jsonReply(contentJson("res.json", base).value_or(json::array()));
}

Reply Endpoints::adSettings(std::string_view base) const {
  json answer = contentJson("ads.json", base).value_or(json::object());
  if (!answer.is_object()) throw std::runtime_error("ads.json must hold an object");
  if (auto share = contentJson("share.json", base)) answer["share"] = std::move(*share);
  // Set last so that a result key in ads.json cannot override it.
  answer["result"] = "success";
  return jsonReply(answer);
}

Reply Endpoints::page(std::string_view name) const {
  const auto file = content_.get(std::filesystem::path("pages") / std::string(name));
  if (!file) return errorReply(404, "unknown path");
  return fileReply(*file, "text/html; charset=utf-8");
}

Reply Endpoints::adPage(std::string_view name) const {
  const bool html = name.ends_with(".html"), css = name.ends_with(".css");
  if (!plainName(name) || (!html && !css)) return errorReply(404, "unknown page");
  if (html) return page("ads/" + std::string(name));
  const auto file = content_.get(std::filesystem::path("pages") / "ads" / std::string(name));
  return file ? fileReply(*file, "text/css; charset=utf-8") : errorReply(404, "unknown page");
}

Reply Endpoints::withAdsOrder(std::string_view route, Reply reply) const {
  if (reply.status != 200 || reply.type != "application/json") return reply;
  const auto orders = contentJson("ads_orders.json", "");
  if (!orders || !orders->is_object()) return reply;
  const auto order = orders->find(std::string(route));
  if (order == orders->end() || !order->is_string()) return reply;
  json answer = json::parse(reply.body, nullptr, false);
  if (!answer.is_object()) return reply;
  answer["ads_type"] = *order;
  reply.body = answer.dump();
  // The tag named the bytes before the change; kept, it could earn a client a 304 for a body with
  // the old ads_type.
  reply.etag.clear();
  return reply;
}

Reply Endpoints::lineRedirect(std::string_view message) {
  if (message.size() > kMaxLineMessage) return errorReply(400, "line_message too long");
  // Every byte but the unreserved ones is escaped, so nothing the message holds can end the
  // header or the link.
  std::string target = "line://msg/text/";
  constexpr char kHex[] = "0123456789ABCDEF";
  // Taking unsigned char keeps bytes above 127 positive, which isalnum and the shift below need. A
  // space, 0x20, becomes %20: the high half is 2 and the low half 0.
  for (const unsigned char c : message) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      target += static_cast<char>(c);
    } else {
      target += '%';
      target += kHex[c >> 4];
      target += kHex[c & 15];
    }
  }
  std::string body = "<!doctype html><meta charset=\"utf-8\"><a href=\"" + target + "\">LINE</a>\n";
  return {302, std::move(body), "text/html; charset=utf-8", std::move(target)};
}

std::optional<User> Endpoints::authenticate(const Form& form) const {
  const auto uid = wholeNumber(field(form, "uid"));
  const std::string* presented = field(form, "token");
  if (!uid || !presented) return std::nullopt;
  auto user = store_.findUser(*uid);
  // An unknown uid, a wrong token and a missing field all give the same empty result, so the reply
  // does not tell them apart.
  if (!user || !token::matches(*presented, user->token_hash)) return std::nullopt;
  return user;
}

json Endpoints::profile(const User& user, std::string_view token) const {
  // Works on a copy of the shared settings and writes the user's fields over it, so a uid or item
  // among the settings cannot replace the user's own.
  json p = profileSettings_;
  p["uid"] = user.uid;
  p["token"] = token;
  p["item"] = user.item;
  p["login_num"] = user.login_num;
  return p;
}

}  // namespace server
