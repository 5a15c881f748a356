#pragma once
// What each of the game's routes answers, apart from HTTP: a form in, a status and a JSON
// body out.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "server/ContentFiles.hpp"
#include "server/LedgerSettings.hpp"
#include "server/Store.hpp"

namespace server {

// A form's fields by name; a name sent twice keeps its first value.
using Form = std::map<std::string, std::string, std::less<>>;

struct Reply {
  Reply(int s, std::string b, std::string t = "application/json", std::string where = {})
      : status(s), body(std::move(b)), type(std::move(t)), location(std::move(where)) {}
  int status;
  std::string body;  // JSON text, or the file for a picture or page
  std::string type;
  std::string location;  // for a redirect
  std::string etag;      // for a content file: its tag, so an unchanged one is answered 304
  bool refused_account = false;  // a uid and token that did not match: counts toward the lockout
};

// The longest message the LINE redirect passes on.
inline constexpr std::size_t kMaxLineMessage = 4096;

Reply errorReply(int status, std::string_view reason);

// Registration text fields are stored, so they get a tighter limit than other fields.
inline constexpr std::size_t kMaxStoredField = 256;

inline constexpr std::int64_t kFirstStory = 1;
inline constexpr std::int64_t kLastStory = 17;

// Seconds since the epoch; the endpoints take their time from one so tests can move it.
using Clock = std::function<std::int64_t()>;
std::int64_t systemSeconds();

class Endpoints {
 public:
  Endpoints(nlohmann::json profileSettings, std::filesystem::path content, Store& store, LedgerSettings ledger = {},
            Clock clock = systemSeconds);

  Reply registerUser(const Form& form) const;
  // A login; while the content directory holds "popup.json" (an operator's announcement), the
  // answer also names its address as `remote_popup`.
  Reply login(const Form& form, std::string_view base) const;
  // The announcement's description, with "{base}" replaced; "[]" when there is none.
  Reply popup(std::string_view base) const;
  Reply setStory(const Form& form) const;
  // A JSON list kept in the content directory, as it is; "[]" when there is none.
  Reply contentList(std::string_view file) const;
  // A picture from the content directory's "assets" folder; only plain file names are served.
  Reply asset(std::string_view name) const;
  // The resource list (res.json), with "{base}" in its texts replaced by the server's address.
  Reply resourceList(std::string_view base) const;
  // The ad settings (ads.json) with the share templates (share.json) under "share".
  Reply adSettings(std::string_view base) const;
  // A page of the content directory's "pages" folder (the shared link's landing page).
  Reply page(std::string_view file) const;
  // A page of the house and web-view ads ("pages/ads" in the content directory), or their
  // stylesheet; only plain ".html" and ".css" names are served.
  Reply adPage(std::string_view name) const;
  // While the content directory holds "ads_orders.json" (route → placement, an operator's
  // orders), a successful JSON answer of a route it names carries that placement as `ads_type`,
  // which the game shows.
  Reply withAdsOrder(std::string_view route, Reply reply) const;
  // Passes a message on to the LINE app: a redirect to its text link.
  static Reply lineRedirect(std::string_view message);

  // The notification registry: stores the device's registration (the known one when the form's
  // `id` names one, else a new one) and answers its `id`, `recovery` (reminders allowed), the
  // reminder texts `alert` of push.json and the push service's `tags`.
  Reply registerPush(const Form& form) const;

  // The rose ledger (every one checks uid and token). A new deal token with the counts.
  Reply getItem(const Form& form) const;
  // Spends one rose against a deal token.
  Reply consumeUnmanaged(const Form& form) const;
  // Whether a deal the device still journals is settled, and whether it was consumed.
  Reply restoreDeal(const Form& form) const;
  // The grants: a timestamped share type, a reward product, the review.
  Reply shareIncentive(const Form& form) const;
  Reply rewardIncentive(const Form& form) const;
  Reply reviewIncentive(const Form& form) const;
  // The reward products (reward.json) with "{base}" replaced, or "[]".
  Reply rewardList(std::string_view base) const;

 private:
  // The user named by the form's uid when its token matches; nothing otherwise.
  std::optional<User> authenticate(const Form& form) const;
  // A JSON file of the content directory with "{base}" replaced in its texts; nothing when the
  // file is missing; throws when it is not JSON.
  std::optional<nlohmann::json> contentJson(std::string_view file, std::string_view base) const;
  nlohmann::json profile(const User& user, std::string_view token) const;
  // Pays a grant to an authenticated form's account and answers the outcome.
  Reply granted(const User& user, const Grant& grant) const;

  nlohmann::json profileSettings_;
  ContentFiles content_;
  Store& store_;
  LedgerSettings ledger_;
  Clock clock_;
};

}  // namespace server
