#pragma once
// The game server: answers the game's requests under /side/ternoka/solvane/ from a local
// store. The game runs it in-process on a loopback port; solvane-server runs it standalone.
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/LedgerSettings.hpp"

namespace server {

// The settings every profile answers unless the config overrides them.
nlohmann::json defaultProfileSettings();

struct Config {
  std::string listen_host = "127.0.0.1";
  int listen_port = 0;  // 0 = any free port
  std::filesystem::path db;       // SQLite file
  std::filesystem::path content;  // content directory (story rows etc.; may not exist yet)
  nlohmann::json profile_defaults = defaultProfileSettings();
  std::size_t max_body = 64 * 1024;
  std::size_t max_field = 8 * 1024;
  bool log_requests = true;
  // Requests served at once; each waits for its write to reach the disk, and writes that wait
  // together share one sync.
  std::size_t db_connections = 16;  // PostgreSQL connections a process keeps open
  std::size_t threads = 1024;  // the most requests served at once; threads start as needed
  LedgerSettings ledger;
  // The address the game reaches the server at, ending in the game's prefix and '/'; it is
  // written into the resource list and the ad settings. Empty: taken from each request's Host.
  std::string public_url;
  // Failed logins (a uid with a wrong token) allowed per account and per address within the
  // window; past them, requests naming that account or coming from that address answer 429
  // until the window has moved on.
  struct Lockout {
    std::int64_t account_failures = 10;
    std::int64_t address_failures = 100;
    std::int64_t window_seconds = 600;
  } lockout;
  // Addresses of proxies whose X-Forwarded-Proto and X-Forwarded-Host name how the game
  // reached the server (a TLS-terminating load balancer); no one else's are believed.
  std::vector<std::string> trusted_proxies;
  // The secret the browser video's proofs are minted with (see VideoProof.hpp). Empty: the key
  // kept in video_key_file, made there at first start; with no file named, the one the database
  // keeps, so every server over one database shares it.
  std::string video_key;
  std::filesystem::path video_key_file;

  // Reads a JSON object of the keys above; keys left out keep their defaults, and
  // profile_defaults and ledger override single settings (ledger.shares single keys of a type). Relative paths are taken from the file's
  // folder. Throws std::runtime_error naming the file and the problem.
  static Config fromFile(const std::filesystem::path& file);
};

// What the server does to one request instead of answering it: the monkey's test runs draw
// these to see the game through a failing server. Refuse closes the connection without a word;
// Hold keeps the request unanswered until the client hangs up (its time-out) or `hold` has
// passed, and then answers it late; Error answers 500; Cut carries the request out and drops
// the connection after the answer's status line and headers; Empty answers a bare 200.
enum class Fault { None, Refuse, Hold, Error, Cut, Empty };

// Picks each request's fault; called on the server's threads, so it must be thread-safe.
struct FaultInjector {
  std::function<Fault()> pick;
  std::chrono::milliseconds hold{0};
};

class Server {
 public:
  // Opens the store; throws std::runtime_error when it cannot.
  explicit Server(Config config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and serves on a background thread; throws std::runtime_error when it cannot bind.
  void start();
  int port() const;
  void stop();
  // Only test wiring sets this, before start(); no setting a normal run reads leads here.
  void injectFaults(FaultInjector injector);
  // How many requests a Hold keeps unanswered at this moment.
  std::size_t holding() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
