// HTTP plumbing: routes under the game's prefix, form limits, the request log, and the
// background thread the game embeds the server on.
#include "server/Server.hpp"

#include <httplib.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <cstdio>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "server/Endpoints.hpp"
#include "server/FormFields.hpp"
#include "server/Routing.hpp"
#include "server/VideoProof.hpp"

namespace server {
namespace {

// How long a connection may sit idle before its request arrives; stopping waits this long at
// most for such a connection.
constexpr time_t kIdleSeconds = 1;
constexpr time_t kReadSeconds = 2;
constexpr std::size_t kReadyWorkers = 8;

// What a route answers from: the form of a POST, the query of a GET, and the server's own
// address as the game reaches it.
struct Call {
  const Form& form;
  const httplib::Request& req;
  const std::string& base;
};

struct Route {
  std::string_view path;
  std::string_view method;
  Reply (*answer)(const Endpoints&, const Call&);
};

constexpr Route kRoutes[] = {
    {"user/register.php", "POST", [](const Endpoints& e, const Call& c) { return e.registerUser(c.form); }},
    {"user/init.php", "POST", [](const Endpoints& e, const Call& c) { return e.login(c.form, c.base); }},
    {"popup/show.php", "POST", [](const Endpoints& e, const Call& c) { return e.popup(c.base); }},
    {"user/set_story.php", "POST", [](const Endpoints& e, const Call& c) { return e.setStory(c.form); }},
    {"notification/init.php", "POST", [](const Endpoints& e, const Call& c) { return e.registerPush(c.form); }},
    {"ads/init.php", "POST", [](const Endpoints& e, const Call& c) { return e.adSettings(c.base); }},
    {"resource/story.php", "GET", [](const Endpoints& e, const Call&) { return e.contentList("story.json"); }},
    {"resource/avatar.php", "GET", [](const Endpoints& e, const Call&) { return e.contentList("avatar.json"); }},
    {"resource/select_action.php", "GET",
     [](const Endpoints& e, const Call&) { return e.contentList("select_action.json"); }},
    {"assets/res.php", "GET", [](const Endpoints& e, const Call& c) { return e.resourceList(c.base); }},
    {"sc.php", "GET", [](const Endpoints& e, const Call&) { return e.page("sc.html"); }},
    {"store.php", "GET", [](const Endpoints& e, const Call&) { return e.page("store.html"); }},
    {"item/get_item.php", "POST", [](const Endpoints& e, const Call& c) { return e.getItem(c.form); }},
    {"item/consume_unmanaged.php", "POST", [](const Endpoints& e, const Call& c) { return e.consumeUnmanaged(c.form); }},
    {"deal/restore.php", "POST", [](const Endpoints& e, const Call& c) { return e.restoreDeal(c.form); }},
    {"incentive/share.php", "POST", [](const Endpoints& e, const Call& c) { return e.shareIncentive(c.form); }},
    {"incentive/reward.php", "POST", [](const Endpoints& e, const Call& c) { return e.rewardIncentive(c.form); }},
    {"incentive/review.php", "POST", [](const Endpoints& e, const Call& c) { return e.reviewIncentive(c.form); }},
    {"resource/reward.php", "GET", [](const Endpoints& e, const Call& c) { return e.rewardList(c.base); }},
    {"video/watch.php", "GET",
     [](const Endpoints& e, const Call& c) { return e.videoPage(c.req.get_param_value("session")); }},
    {"video/verify.php", "POST", [](const Endpoints& e, const Call& c) { return e.verifyVideo(c.form); }},
    {"line.php", "GET",
     [](const Endpoints&, const Call& c) { return Endpoints::lineRedirect(c.req.get_param_value("line_message")); }},
};

void send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, reply.type);
  if (!reply.location.empty()) res.set_header("Location", reply.location);
}

// A content file the client already holds is answered 304 with its tag and no body.
void send(const httplib::Request& req, httplib::Response& res, const Reply& reply) {
  if (reply.etag.empty()) return send(res, reply);
  res.set_header("ETag", reply.etag);
  if (req.get_header_value("If-None-Match") == reply.etag) {
    res.status = 304;
    return;
  }
  send(res, reply);
}

// A Host header fit to build addresses from: a name or IPv4 address, or a bracketed IPv6
// address, with an optional port.
bool plainHost(std::string_view host) {
  static const std::regex kHost(R"(^([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)");
  return !host.empty() && host.size() <= 255 && std::regex_match(host.begin(), host.end(), kHost);
}

// The form's fields, or the error to answer when it is not an acceptable form.
std::variant<Form, Reply> readForm(const httplib::Request& req, std::size_t maxField) {
  if (!req.is_multipart_form_data()) return errorReply(400, "form must be multipart/form-data");
  Form form;
  for (const auto& [name, part] : req.files) {
    if (part.content.size() > maxField) return errorReply(400, "field too large");
    form.emplace(name, part.content);
  }
  return form;
}

// A path as it may be logged: control bytes could forge log lines.
std::string printable(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

Config checked(Config c) {
  if (c.db.empty()) throw std::runtime_error("no database file configured");
  if (!c.profile_defaults.is_object()) throw std::runtime_error("profile_defaults must be an object");
  if (c.threads == 0) throw std::runtime_error("threads must be above 0");
  return c;
}

// Worker threads started as connections need them, up to a ceiling. A slow or silent client
// holds its thread while it sends, so a small fixed pool lets a few hundred of them keep every
// other client waiting.
class GrowingPool final : public httplib::TaskQueue {
 public:
  // A few workers wait from the start, so a first request is read as soon as it comes.
  explicit GrowingPool(std::size_t most) : most_(most) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < std::min<std::size_t>(most_, kReadyWorkers); ++i) workers_.emplace_back([this] { work(); });
  }
  ~GrowingPool() override { shutdown(); }

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && workers_.size() < most_) workers_.emplace_back([this] { work(); });
    else wake_.notify_one();
  }

  // Runs what is queued, then ends the workers.
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_)
      if (worker.joinable()) worker.join();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// When the current worker thread began its request, for the log line.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;
// Whether the current worker thread's answer is to be cut once it is made.
thread_local bool cutAnswer = false;

int portOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// The server's end of the connection a request came on, found among the process's sockets by
// its two ports (httplib does not hand it to a handler); -1 when it is gone. The client's end,
// when the client runs in this process, has the ports the other way round.
int connectionSocket(const httplib::Request& req) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
      continue;
    if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) return fd;
  }
  return -1;
}

}  // namespace

struct Server::Impl {
  Config config;
  std::unique_ptr<Store> store;
  Endpoints endpoints;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  socket_t listening = INVALID_SOCKET;
  FaultInjector faults;
  // The sockets of the requests a Hold keeps unanswered.
  std::mutex holdMutex;
  std::set<int> held;
  std::atomic<bool> stopping{false};

  explicit Impl(Config c)
      : config(checked(std::move(c))),
        store(openStore(config.db.string(), config.db_connections)),
        endpoints(config.profile_defaults, config.content, *store, config.ledger) {
    endpoints.setVideoKey(video::key(config, *store));
    http.new_task_queue = [threads = config.threads] { return new GrowingPool(threads); };
    // A client that stops sending mid-request gives up its thread after this long.
    http.set_read_timeout(kReadSeconds);
    http.set_payload_max_length(config.max_body);
    // One request per connection: a refused body may be left unread on the socket, and closing
    // keeps it from being taken for a further request. The game sends few requests, so reuse
    // would gain little.
    http.set_keep_alive_max_count(1);
    http.set_keep_alive_timeout(kIdleSeconds);
    // SO_REUSEADDR alone: httplib's default adds SO_REUSEPORT, which would let a second server
    // share the port instead of failing to start.
    // The socket is kept so start() can lengthen its queue of waiting connections.
    http.set_socket_options([this](socket_t sock) {
      const int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening = sock;
    });

    const std::string underPrefix = std::string(kGamePrefix) + R"([\s\S]*)";
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    http.Get(underPrefix, handler).Post(underPrefix, handler).Put(underPrefix, handler).Delete(underPrefix, handler);

    // httplib answers an oversize or unreadable body itself, with no body; say why, as JSON.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
      if (res.status == 413) {
        send(res, errorReply(400, "body too large"));
      } else if (res.status == 400 && res.body.empty()) {
        send(res, errorReply(400, "malformed request"));
      } else {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "solvane-server: %s %s failed: %s\n", req.method.c_str(), printable(req.path).c_str(), e.what());
      } catch (...) {
        std::fprintf(stderr, "solvane-server: %s %s failed\n", req.method.c_str(), printable(req.path).c_str());
      }
      send(res, errorReply(500, "server error"));
    });
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      requestStart = std::chrono::steady_clock::now();
      cutAnswer = false;
      if (faults.pick && injected(faults.pick(), req, res)) return httplib::Server::HandlerResponse::Handled;
      // httplib caps a body by its Content-Length only, so a body of undeclared length is refused
      // before it is read.
      if (!req.has_header("Transfer-Encoding")) return httplib::Server::HandlerResponse::Unhandled;
      send(res, errorReply(400, "body length must be declared"));
      return httplib::Server::HandlerResponse::Handled;
    });
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
      if (!cutAnswer) return;
      cutAnswer = false;
      // A provider that fails before writing anything makes httplib drop the connection after
      // the status line and headers.
      res.body.clear();
      res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink&) { return false; });
    });
    if (config.log_requests)
      http.set_logger([](const httplib::Request& req, const httplib::Response& res) { logRequest(req, res); });
  }

  // Carries out a drawn fault; false when the request is to be answered, maybe late.
  bool injected(Fault fault, const httplib::Request& req, httplib::Response& res) {
    switch (fault) {
      case Fault::None:
        return false;
      case Fault::Refuse:
        // Writing the answer then fails, and httplib closes the connection.
        if (const int fd = connectionSocket(req); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        return true;
      case Fault::Hold:
        hold(req);
        return false;
      case Fault::Error:
        send(res, errorReply(500, "server error"));
        return true;
      case Fault::Cut:
        // The request is carried out; its answer is lost on the way (see the post-routing handler).
        cutAnswer = true;
        return false;
      case Fault::Empty:
        res.status = 200;
        return true;
    }
    return false;
  }

  // Waits until the client hangs up, `faults.hold` has passed or the server stops.
  void hold(const httplib::Request& req) {
    const int fd = connectionSocket(req);
    if (fd < 0) return;
    {
      std::lock_guard lock(holdMutex);
      held.insert(fd);
    }
    const auto until = std::chrono::steady_clock::now() + faults.hold;
    while (!stopping && std::chrono::steady_clock::now() < until && !hungUp(fd, 20)) {
    }
    std::lock_guard lock(holdMutex);
    held.erase(fd);
  }

  // Whether the client has closed its end, waiting up to `ms` for it.
  static bool hungUp(int fd, int ms) {
    pollfd watch{fd, POLLRDHUP, 0};
    return ::poll(&watch, 1, ms) != 0;
  }

  // The holds whose client is still there: one that has just hung up is not counted, even
  // before its thread has noticed.
  std::size_t holding() {
    std::lock_guard lock(holdMutex);
    return static_cast<std::size_t>(std::count_if(held.begin(), held.end(), [](int fd) { return !hungUp(fd, 0); }));
  }

  void dispatch(const httplib::Request& req, httplib::Response& res) const {
    const std::string route = gameRoute(req.path).value_or("");
    const Route* found = nullptr;
    for (const Route& r : kRoutes)
      if (r.path == route) found = &r;
    constexpr std::string_view kAssets = "assets/";
    if (!found && route.starts_with(kAssets) && (req.method == "GET" || req.method == "HEAD"))
      return send(req, res, endpoints.asset(std::string_view(route).substr(kAssets.size())));
    constexpr std::string_view kAdPages = "ads/pages/";
    if (!found && route.starts_with(kAdPages) && (req.method == "GET" || req.method == "HEAD"))
      return send(req, res, endpoints.adPage(std::string_view(route).substr(kAdPages.size())));
    if (!found) return send(res, errorReply(404, "unknown path"));
    const bool head = req.method == "HEAD" && found->method == "GET";
    if (req.method != found->method && !head) return send(res, errorReply(405, "method not allowed"));

    Form form;
    if (found->method == "POST") {
      auto read = readForm(req, config.max_field);
      if (const Reply* refused = std::get_if<Reply>(&read)) return send(res, *refused);
      form = std::get<Form>(std::move(read));
    }
    const std::string base = baseAddress(req);
    const auto keys = lockoutKeys(req, form);
    const std::int64_t since = systemSeconds() - config.lockout.window_seconds;
    if (lockedOut(keys, since)) {
      res.set_header("Retry-After", std::to_string(config.lockout.window_seconds));
      return send(res, errorReply(429, "too many failed logins"));
    }
    const Reply reply = endpoints.withAdsOrder(route, found->answer(endpoints, Call{form, req, base}));
    if (reply.refused_account)
      for (const auto& key : keys) store->noteFailure(key.name, systemSeconds(), since);
    send(req, res, reply);
  }

  struct LockoutKey {
    std::string name;
    std::int64_t limit;
  };
  // What a request's failures count against: its address and the account it names. A request
  // naming no uid cannot fail a login, so it is neither checked nor counted (no read for a GET).
  std::vector<LockoutKey> lockoutKeys(const httplib::Request& req, const Form& form) const {
    if (!field(form, "uid")) return {};
    std::vector<LockoutKey> keys{{"address:" + clientAddress(req), config.lockout.address_failures}};
    if (const auto uid = wholeNumber(field(form, "uid"))) keys.push_back({"account:" + std::to_string(*uid), config.lockout.account_failures});
    return keys;
  }
  bool lockedOut(const std::vector<LockoutKey>& keys, std::int64_t since) const {
    for (const auto& key : keys)
      if (store->failures(key.name, since) >= key.limit) return true;
    return false;
  }

  // The client's address: a trusted proxy's last X-Forwarded-For entry, else the peer's.
  std::string clientAddress(const httplib::Request& req) const {
    const auto& proxies = config.trusted_proxies;
    if (std::find(proxies.begin(), proxies.end(), req.remote_addr) == proxies.end() || !req.has_header("X-Forwarded-For"))
      return req.remote_addr;
    std::string chain = req.get_header_value("X-Forwarded-For");
    const auto comma = chain.rfind(',');
    if (comma != std::string::npos) chain = chain.substr(comma + 1);
    const auto first = chain.find_first_not_of(' ');
    return first == std::string::npos ? req.remote_addr : chain.substr(first, 64);
  }

  // The configured public address, else the one the game used to reach us.
  std::string baseAddress(const httplib::Request& req) const {
    if (!config.public_url.empty()) return config.public_url;
    if (const auto forwarded = forwardedBase(req)) return *forwarded;
    const std::string host = req.get_header_value("Host");
    const std::string& h = config.listen_host;
    const std::string where =
        plainHost(host) ? host : (h.find(':') == std::string::npos ? h : "[" + h + "]") + ":" + std::to_string(port);
    return "http://" + where + std::string(kGamePrefix);
  }

  // The scheme and host a trusted proxy says the game used, when both are well formed.
  std::optional<std::string> forwardedBase(const httplib::Request& req) const {
    const auto& proxies = config.trusted_proxies;
    if (std::find(proxies.begin(), proxies.end(), req.remote_addr) == proxies.end()) return std::nullopt;
    const std::string proto = req.get_header_value("X-Forwarded-Proto");
    const std::string host = req.has_header("X-Forwarded-Host") ? req.get_header_value("X-Forwarded-Host") : req.get_header_value("Host");
    if ((proto != "http" && proto != "https") || !plainHost(host)) return std::nullopt;
    return proto + "://" + host + std::string(kGamePrefix);
  }

  // One line per request; the path only, so no token or form value reaches the log.
  static void logRequest(const httplib::Request& req, const httplib::Response& res) {
    char took[32] = "-";
    if (requestStart) {
      const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - *requestStart;
      std::snprintf(took, sizeof took, "%.1fms", ms.count());
      requestStart.reset();
    }
    std::fprintf(stderr, "%s %s %d %s\n", printable(req.method).c_str(), printable(req.path).c_str(), res.status, took);
  }
};

Server::Server(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() { stop(); }

void Server::start() {
  if (impl_->thread.joinable()) throw std::runtime_error("server already started");
  impl_->stopping = false;
  auto& http = impl_->http;
  const Config& c = impl_->config;
  const int port = c.listen_port == 0 ? http.bind_to_any_port(c.listen_host)
                                      : (http.bind_to_port(c.listen_host, c.listen_port) ? c.listen_port : -1);
  if (port <= 0) throw std::runtime_error("cannot listen on " + c.listen_host + ":" + std::to_string(c.listen_port));
  impl_->port = port;
  // httplib listens with a queue of 5; every request brings its own connection, so a burst of
  // clients would overflow it and wait out TCP's retry. Listening again sets a longer queue.
  ::listen(impl_->listening, SOMAXCONN);
  impl_->thread = std::thread([&http] { http.listen_after_bind(); });
  // stop() only reaches a server already in its accept loop.
  while (!http.is_running()) std::this_thread::yield();
}

int Server::port() const { return impl_->port; }

void Server::injectFaults(FaultInjector injector) { impl_->faults = std::move(injector); }

std::size_t Server::holding() const { return impl_->holding(); }

void Server::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->stopping = true;
  impl_->http.stop();
  impl_->thread.join();
}

}  // namespace server
