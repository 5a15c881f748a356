/*
 * Sends the game's requests and sees each one through to a delivered answer or a give-up. request
 * and get fill a Pending, start registers it in pending_, and attempt sends it with a time-out
 * beside it. Transport failures and unusable answers are counted separately, and each leads
 * through retry to another attempt until its own limit ends in giveUp and an alert. A readable
 * answer goes to the listener first and then to orders, which acts on the instructions it carries.
 * quietUntil_ is shared by all requests and holds back new ones to a server that kept answering
 * with faults.
 */
#include "Module/network.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Module/fatal.hpp"
#include "Module/print.hpp"
#include "Module/utils.hpp"
#include "platform/Crypto.hpp"
#include "platform/Runtime.hpp"

namespace game {

namespace {
constexpr const char* kCRLF = "\r\n";

// Every line break (CR LF, CR or LF) written as CR LF.
std::string crlfLines(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r' || v[i] == '\n') {
      // A CR LF pair is taken as one break: "a\r\nb" gives one CR LF, while "a\n\rb" gives two.
      if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
      out += kCRLF;
    } else {
      out += v[i];
    }
  }
  return out;
}
// Scheme, host and port of an address: what one server is.
std::string origin(const std::string& url) {
  const auto scheme = url.find("://");
  // The search for the path starts behind "://", whose own slashes would otherwise end the address
  // too early. With no path the whole text is returned.
  return url.substr(0, url.find('/', scheme == std::string::npos ? 0 : scheme + 3));
}
}  // namespace

// Strings go out as they are, without JSON quotes; other values take the form Print gives them.
std::string fieldText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return Print::toText(v);
}

// The boundary follows from the seed alone, so equal seeds give equal boundaries. It is 45
// characters long: 5 of prefix and 40 hex digits.
MultipartFormData::MultipartFormData(Print& print, const std::string& uniqueSeed)
    : print_(print),
      boundary_("MPFD-" + platform::crypto::sha1Hex("MultipartFormData" + uniqueSeed)),
      headers_{{"MIME-Version", "1.0"}} {}

void MultipartFormData::addField(const std::string& name, const std::string& value) { elements_.emplace_back(name, value); }

// Must run before getHeaders, since the boundary and length headers are set here. The length
// counts the whole body, the two leading line breaks included.
std::string MultipartFormData::getBody() {
  std::string body = std::string(kCRLF) + kCRLF;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const bool last = i + 1 == elements_.size();
    std::string value = crlfLines(elements_[i].second);
    // The last field loses its line breaks: "a\nb" becomes "a\r\nb" in crlfLines and "ab" here,
    // whereas in an earlier field it stays "a\r\nb".
    if (last) {
      std::string flat;
      for (std::size_t k = 0; k < value.size(); ++k) {
        if (value[k] == '\r' && k + 1 < value.size() && value[k + 1] == '\n') {
          ++k;
          continue;
        }
        flat += value[k];
      }
      if (flat.size() != value.size()) dprint(print_, "MultipartFormData: line breaks removed from the last field");
      value = std::move(flat);
    }
    body += "--" + boundary_ + kCRLF;
    body += "Content-Disposition: form-data; name=\"" + elements_[i].first + "\"" + kCRLF + kCRLF;
    body += value;
    if (!last) body += kCRLF;
  }
  body += std::string(kCRLF) + "--" + boundary_ + "--" + kCRLF;
  // Headers of an earlier call are dropped first, so building the body again does not list them
  // twice.
  std::erase_if(headers_, [](auto& h) { return h.first == "Content-Type" || h.first == "Content-Length"; });
  headers_.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary_);
  headers_.emplace_back("Content-Length", std::to_string(body.size()));
  return body;
}

const std::vector<std::pair<std::string, std::string>>& MultipartFormData::getHeaders() const {
  bool type = false, length = false;
  for (auto& h : headers_) {
    type = type || h.first == "Content-Type";
    length = length || h.first == "Content-Length";
  }
  if (!type || !length) fatal("Fatal error : headers before body");
  return headers_;
}

// The waits run kRetryMs, then twice and four times that, up to kRetryCapMs. The last one is cut
// to what the budget has left, and the call after it returns nothing. The budget is charged the
// wait before jitter, so the number of retries does not depend on chance.
std::optional<double> TransportBackoff::next(platform::Random& jitter) {
  ++failures_;
  if (spent_ >= kBudgetMs) return std::nullopt;
  const double doubled = kRetryMs * std::pow(2.0, std::min(failures_ - 1, 16));
  const double wait = std::min({doubled, kRetryCapMs, kBudgetMs - spent_});
  spent_ += wait;
  return wait * (0.5 + 0.5 * jitter.uniform());
}

network::network(platform::Runtime& rt, Print& print) : rt_(rt), print_(print) {}

void network::request(const std::string& url, const std::string& method, ListenerFn listener, const json& fields,
                      std::function<void()> onGiveUp) {
  if (!listener) fatal("Error: Not found Listener ");
  auto p = std::make_shared<Pending>();
  p->url = url;
  p->method = method;
  // Fields that are not an object count as none.
  p->fields = fields.is_object() ? fields : json::object();
  p->listener = std::move(listener);
  p->onGiveUp = std::move(onGiveUp);
  start(std::move(p));
}

void network::get(const std::string& url, ListenerFn listener, std::function<void()> onGiveUp) {
  if (!listener) fatal("Error: Not found Listener ");
  auto p = std::make_shared<Pending>();
  p->url = url;
  p->method = "GET";
  p->form = false;
  p->listener = std::move(listener);
  p->onGiveUp = std::move(onGiveUp);
  start(std::move(p));
}

void network::start(std::shared_ptr<Pending> p) {
  p->id = next_++;
  pending_[p->id] = p;
  const auto quiet = quietUntil_.find(origin(p->url));
  // A server in its quiet time is not asked at once; the first attempt waits for what remains of
  // it. The request is already in pending_, so it counts as pending meanwhile.
  if (quiet != quietUntil_.end() && quiet->second > rt_.appMillis()) {
    rt_.trace.line("request wait " + p->method + " " + platform::urlPath(p->url) + " (the server answered with a fault)");
    attemptAfter(p, quiet->second - rt_.appMillis());
    return;
  }
  attempt(p);
}

void network::attempt(const std::shared_ptr<Pending>& p) {
  platform::HttpRequest req;
  req.method = p->method;
  req.url = p->url;
  if (p->form) {
    // Each attempt builds a new form, and the running forms_ number keeps the seeds apart even
    // within one millisecond.
    MultipartFormData form(print_, std::to_string(rt_.wallMillis()) + ":" + std::to_string(std::clock()) + ":" +
                                       std::to_string(++forms_));
    // The JSON object iterates in key order, so the field with the greatest key is the last one,
    // whose line breaks getBody removes. Null fields are left out.
    for (auto it = p->fields.begin(); it != p->fields.end(); ++it)
      if (!it.value().is_null()) form.addField(it.key(), fieldText(it.value()));
    req.body = form.getBody();
    req.headers = form.getHeaders();
  }
  // pending_ is the owner of a request. The callbacks hold it weakly, so one that fires after the
  // request has been erased does nothing, and the timers stored in it do not keep it alive.
  std::weak_ptr<Pending> weak = p;
  p->request = rt_.http().send(std::move(req), [this, weak](const platform::HttpResponse& r) {
    if (auto live = weak.lock()) answered(live, r);
  });
  p->errorTimer = rt_.timers.performWithDelay(kTimeoutMs, [this, weak](const platform::Timers::Fired&) {
    auto live = weak.lock();
    if (!live) return;
    // A time-out cancels the attempt and counts as a transport failure.
    rt_.http().cancel(live->request);
    live->request = 0;
    transportFailure(live);
  });
}

void network::answered(const std::shared_ptr<Pending>& p, const platform::HttpResponse& r) {
  // The time-out is ended first, or it would later count a transport failure against an attempt
  // already answered.
  p->errorTimer.disconnect();
  p->request = 0;
  if (r.status < 0) {
    transportFailure(p);
    return;
  }
  // An answer the game cannot read (empty, not JSON) is a server fault like a status other than
  // 200: asked again slowly, never at once.
  const json answer = r.status == 200 ? decodeOutside(r.body) : json(json::value_t::discarded);
  if (answer.is_discarded()) {
    // The first fault makes count2 1 and waits entry 0 of kStatusRetryMs, the second waits entry
    // 1. Reaching kStatusFailures gives up instead, and the last entry serves as the server's
    // quiet time.
    if (++p->count2 >= kStatusFailures) {
      quietUntil_[origin(p->url)] = rt_.appMillis() + kStatusRetryMs[kStatusFailures - 1];
      return giveUp(p);
    }
    retry(p, kStatusRetryMs[p->count2 - 1], r.status == 200 ? "undecodable answer" : "status " + std::to_string(r.status));
    return;
  }
  // The request leaves pending_ before its listener runs, so a listener that starts another
  // request does not find this one still counted. One good answer also ends the server's quiet
  // time.
  pending_.erase(p->id);
  quietUntil_.erase(origin(p->url));
  ++delivered_;
  // The listener gets the body as raw text; the decoded answer is used only for orders.
  p->listener(Event{"networkRequest", {{"status", r.status}, {"response", r.body}, {"isError", r.isError}}});
  orders(p->url, answer);
}

void network::transportFailure(const std::shared_ptr<Pending>& p) {
  // Transport failures draw on their own budget and leave count2 alone. Running out gives up
  // without setting a quiet time for the server.
  const auto wait = p->transport.next(rt_.bookkeeping);
  if (!wait) return giveUp(p);
  retry(p, *wait, "transport failure");
}

void network::retry(const std::shared_ptr<Pending>& p, double delayMs, const std::string& why) {
  rt_.trace.line("request retry " + p->method + " " + platform::urlPath(p->url) + " (" + why + ", " +
                 std::to_string(p->transport.failures()) + " transport, " + std::to_string(p->count2) + " status)");
  attemptAfter(p, delayMs);
}

void network::attemptAfter(const std::shared_ptr<Pending>& p, double delayMs) {
  std::weak_ptr<Pending> weak = p;
  p->retryTimer = rt_.timers.performWithDelay(delayMs, [this, weak](const platform::Timers::Fired&) {
    if (auto live = weak.lock()) attempt(live);
  });
}

void network::giveUp(const std::shared_ptr<Pending>& p) {
  pending_.erase(p->id);
  rt_.trace.line("request give-up " + p->method + " " + platform::urlPath(p->url));
  // The callback is copied because the request may be gone by the time the player closes the
  // alert, and onGiveUp runs only then.
  auto onGiveUp = p->onGiveUp;
  rt_.native.showAlert("通信エラー", "電波のいい環境で再度お試し下さい。", {"OK"}, [onGiveUp](int) {
    if (onGiveUp) onGiveUp();
  });
}

void network::orders(const std::string& url, const json& answer) {
  if (!answer.is_object()) return;
  // Only a JSON true counts, not 1 or "true". A forced logout ends the handling, so a popup or ads
  // type in the same answer is ignored.
  if (answer.contains("forced_logout") && answer["forced_logout"] == true) {
    if (onForcedLogout) onForcedLogout(url);
    return;
  }
  if (answer.contains("remote_popup") && onRemotePopup) onRemotePopup(answer["remote_popup"]);
  if (answer.contains("ads_type") && answer["ads_type"].is_string() && onAdsType)
    onAdsType(answer["ads_type"].get<std::string>());
}

}  // namespace game
