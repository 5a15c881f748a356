#pragma once
// The request layer: every account call to the game server goes through `request`, which sends
// the fields as a multipart form, retries on failure with fixed delays, gives up with a native
// alert, and then looks into a successful answer for the server's orders.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Http.hpp"

namespace platform {
class Random;
class Runtime;
}

namespace game {

class Print;

class MultipartFormData {
 public:
  // A fresh form; `uniqueSeed` makes the boundary differ per form.
  explicit MultipartFormData(Print& print, const std::string& uniqueSeed);
  void addField(const std::string& name, const std::string& value);
  // Builds the body and sets the Content-Type and Content-Length headers.
  std::string getBody();
  // The headers; only after `getBody` (a programming error otherwise).
  const std::vector<std::pair<std::string, std::string>>& getHeaders() const;
  const std::string& boundary() const { return boundary_; }

 private:
  Print& print_;
  std::string boundary_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::pair<std::string, std::string>> elements_;
};

// The waits after transport failures, for requests and file downloads alike: 50 ms, doubling up
// to 2 s, each shortened at random by up to half so that many clients never retry together;
// they add up to at most 5 s (a hundred retries 50 ms apart), then the attempt is given up.
class TransportBackoff {
 public:
  static constexpr double kRetryMs = 50;
  static constexpr double kRetryCapMs = 2000;
  static constexpr double kBudgetMs = 5000;
  // Counts a failure; the wait before the next try, or nothing once the budget is spent.
  std::optional<double> next(platform::Random& jitter);
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
  double spent_ = 0;  // the waits so far, before their random shortening
};

class network {
 public:
  static constexpr double kStatusRetryMs[10] = {6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000};
  static constexpr int kStatusFailures = 10;
  static constexpr double kTimeoutMs = 30000;

  network(platform::Runtime& rt, Print& print);

  // `listener` hears the answer event (`status` 200, `response`, `isError`) once; `onGiveUp`
  // hears, after the give-up alert is answered, that the request was abandoned.
  void request(const std::string& url, const std::string& method, ListenerFn listener, const json& fields,
               std::function<void()> onGiveUp = {});
  // A plain GET (no form) under the same retry rule, for data a scene cannot go on without.
  void get(const std::string& url, ListenerFn listener, std::function<void()> onGiveUp = {});

  // What the server's orders do; set by the App.
  std::function<void(const std::string& url)> onForcedLogout;
  std::function<void(const json& popup)> onRemotePopup;
  std::function<void(const std::string& placement)> onAdsType;

  std::size_t pending() const { return pending_.size(); }
  // Answers handed to their listeners so far.
  std::uint64_t delivered() const { return delivered_; }

 private:
  struct Pending {
    std::uint64_t id;
    std::string url, method;
    json fields;
    ListenerFn listener;
    std::function<void()> onGiveUp;
    bool form = true;
    TransportBackoff transport;
    int count2 = 0;  // answers other than 200
    platform::HttpHandle request = 0;
    // The attempt's time-out and the wait before the next attempt; they end with the record.
    platform::Connection errorTimer, retryTimer;
  };
  void start(std::shared_ptr<Pending> p);
  void attempt(const std::shared_ptr<Pending>& p);
  void attemptAfter(const std::shared_ptr<Pending>& p, double delayMs);
  void answered(const std::shared_ptr<Pending>& p, const platform::HttpResponse& r);
  void transportFailure(const std::shared_ptr<Pending>& p);
  void retry(const std::shared_ptr<Pending>& p, double delayMs, const std::string& why);
  void giveUp(const std::shared_ptr<Pending>& p);
  void orders(const std::string& url, const json& answer);

  platform::Runtime& rt_;
  Print& print_;
  std::map<std::uint64_t, std::shared_ptr<Pending>> pending_;
  std::uint64_t delivered_ = 0;
  // Per server (scheme, host and port): until when (app clock) a server that a request gave up
  // on for its faulty answers is asked nothing new (one retry's wait after its last answer), so
  // that a request started again from the give-up alert does not ask it at once.
  std::map<std::string, double> quietUntil_;
  std::uint64_t next_ = 1;
  std::uint64_t forms_ = 0;
};

// A field value as form text: strings as they are, whole numbers without a decimal point.
std::string fieldText(const json& v);

}  // namespace game
