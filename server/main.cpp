// solvane-server: the game server on its own, until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/Server.hpp"

namespace {

constexpr const char* kUsage =
    "usage: solvane-server [--listen ADDR:PORT] [--db PATH] [--content DIR] [--config FILE]\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1 on a free port; [::1]:PORT for IPv6)\n"
    "  --db PATH           the SQLite database file, created when missing\n"
    "  --content DIR       the game's content (story rows, pictures); found beside the program\n"
    "                      when not given\n"
    "  --config FILE       a JSON settings file (see docs/server.md)\n"
    "  --help              this text\n"
    "Values given here override the config file's.\n";

// The shipped content beside the program: in a build tree, or installed under share/.
std::filesystem::path contentBesideProgram() {
  std::error_code ec;
  // Linux's link to the running binary, so the search does not depend on the working directory. On
  // failure the empty path makes main() ask for --content.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const char* place : {"../server-content", "../share/solvane/server-content"}) {
    // For /opt/bin/solvane-server the candidates become /opt/server-content and
    // /opt/share/solvane/server-content.
    const auto dir = (program.parent_path() / place).lexically_normal();
    if (std::filesystem::is_regular_file(dir / "story.json", ec)) return dir;
  }
  return {};
}

struct Listen {
  std::string host;
  int port = 0;
};

// "127.0.0.1:8080" or "[::1]:8080".
std::optional<Listen> parseListen(std::string_view text) {
  // The last colon starts the port, so those inside "[::1]:8080" stay with the host. ":8080" is
  // refused because it names no host.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view digits = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // from_chars stops at the first character that does not fit, so "80x" fails the end test. "-1"
  // parses but fails the range test, as does 70000; 0 is accepted.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535) return std::nullopt;
  return Listen{std::string(host), port};
}

// Returns 2 for a bad invocation, which main() passes on as the exit status; exceptions give 1.
int usage(const char* problem) {
  std::fprintf(stderr, "solvane-server: %s\n%s", problem, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> listen, db, content, configFile;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Points at the variable the next argument will fill, or is null for an unknown option. A
    // repeated option overwrites the earlier value, so the last one counts.
    std::optional<std::string>* slot = arg == "--listen" ? &listen : arg == "--db" ? &db : arg == "--content" ? &content : arg == "--config" ? &configFile : nullptr;
    if (!slot) return usage(("unknown option " + std::string(arg)).c_str());
    if (i + 1 == argc) return usage(("missing value for " + std::string(arg)).c_str());
    *slot = argv[++i];
  }

  try {
    // The file is loaded first and the options are laid over it, so --config may stand anywhere on
    // the command line.
    server::Config config = configFile ? server::Config::fromFile(*configFile) : server::Config{};
    if (listen) {
      const auto where = parseListen(*listen);
      if (!where) return usage("--listen wants ADDR:PORT");
      config.listen_host = where->host;
      config.listen_port = where->port;
    }
    if (db) config.db = *db;
    if (content) config.content = *content;
    if (config.db.empty()) return usage("no database: give --db or the config file's \"db\"");
    // Only an unset directory is searched for. One that was given but lacks story.json is reported
    // below, not replaced by the shipped content.
    if (config.content.empty()) config.content = contentBesideProgram();
    // Without the story the game would log in to an empty world.
    std::error_code ec;
    if (config.content.empty()) return usage("no content found beside the program: give --content DIR");
    if (!std::filesystem::is_regular_file(config.content / "story.json", ec))
      return usage(("no story.json in the content directory " + config.content.string()).c_str());

    // Blocked before the server's threads exist, so only sigwait below receives these.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before the server is constructed and
    // started.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    server::Server srv(config);
    srv.start();
    // The port comes from the server, because a configured 0 leaves the choice to the system.
    std::fprintf(stderr, "solvane-server: listening on %s:%d\n", config.listen_host.c_str(), srv.port());
    int received = 0;
    // A stop signal that arrived during start() stays pending while blocked, so sigwait() returns
    // at once and stop() still runs.
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "solvane-server: stopping\n");
    srv.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solvane-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
