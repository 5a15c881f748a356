// The entry: reads the settings and the command line, picks a backend, and runs the game.
#include <array>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "game/App.hpp"
#include "server/Server.hpp"
#include "server/Shipped.hpp"
#include "game/Module/autoplay.hpp"
#include "game/Module/fatal.hpp"
#include "game/Module/invariants.hpp"
#include "game/Module/network.hpp"
#include "platform/LinkInbox.hpp"
#include "platform/Runtime.hpp"
#include "platform/ScriptDriver.hpp"
#include "platform/headless/Headless.hpp"
#include "platform/sdl/Window.hpp"

namespace {

constexpr double kDefaultHeadlessSeconds = 3;
// The monkey draws its actions apart from the game's generators, from the same seed.
constexpr std::uint64_t kMonkeyStream = 0x6d6f6e6b6579;
// The server faults the monkey injects, likewise.
constexpr std::uint64_t kFaultStream = 0x6661756c7473;

// The monkey's failing server: draws each request's fault from its seed and counts them by kind.
class ServerFaults {
 public:
  ServerFaults(std::uint64_t seed, double rate) : engine_(seed), rate_(rate) {}

  server::FaultInjector injector() {
    // A held request waits for the request layer's time-out to hang up; the cap only bounds a
    // hold whose client never does.
    return {[this] { return pick(); }, std::chrono::milliseconds(static_cast<long>(2 * game::network::kTimeoutMs))};
  }

  // "monkey faults injected N (refused a, held b, 500 c, cut d, empty e)".
  std::string summary() {
    std::lock_guard lock(mutex_);
    long total = 0;
    std::string kinds;
    for (std::size_t k = 1; k < kNames.size(); ++k) {
      total += counts_[k];
      kinds += std::string(k > 1 ? ", " : "") + kNames[k] + " " + std::to_string(counts_[k]);
    }
    return "monkey faults injected " + std::to_string(total) + " (" + kinds + ")\n";
  }

 private:
  // By server::Fault.
  static constexpr std::array<const char*, 6> kNames{"none", "refused", "held", "500", "cut", "empty"};

  server::Fault pick() {
    std::lock_guard lock(mutex_);
    std::uniform_real_distribution<double> share(0, 1);
    auto fault = server::Fault::None;
    if (share(engine_) < rate_)
      fault = static_cast<server::Fault>(std::uniform_int_distribution<int>(1, kNames.size() - 1)(engine_));
    ++counts_[static_cast<std::size_t>(fault)];
    return fault;
  }

  std::mutex mutex_;
  std::mt19937_64 engine_;
  double rate_;
  std::array<long, kNames.size()> counts_{};
};

// The controls that lead on to the game's other places, which the monkey's taps favour a little:
// the footer's tabs, the home's menu (the profile) and candy recovery, the album's tabs and
// entries, the tap game's roulette, recovery and review offers.
const std::set<std::string> kOnwards{"home",   "charge", "story",        "shop",     "menu",   "recover",
                                     "still",  "unlock", "unlock-album", "roulette", "review"};

// The bot's choices likewise, from its seed; the game's own draws are those of a run with `--seed`.
constexpr std::uint64_t kAutoplayStream = 0x6175746f706c6179;

// A shipped folder beside the program (installed or in the build tree), else where the build put it.
std::filesystem::path shippedOr(std::string_view name, const char* built) {
  auto found = server::shippedFolder(name);
  return found.empty() ? std::filesystem::path(built) : found;
}

// The server address the game talks to: the one given, or the embedded server's.
std::string serverAddress(const platform::Settings& s, std::unique_ptr<server::Server>& embedded, bool& renewed,
                          ServerFaults* faults) {
  if (!s.server.empty()) return s.server.back() == '/' ? s.server : s.server + "/";
  server::Config config;
  config.db = s.documents / "solvane-server.db";
  config.content = s.serverContent.empty() ? shippedOr("server-content", SOLVANE_SERVER_CONTENT_DIR) : s.serverContent;
  config.log_requests = s.debug;
  try {
    embedded = std::make_unique<server::Server>(config);
  } catch (const std::runtime_error& e) {
    // A damaged database must not keep the player out: it is kept aside and a fresh one made.
    std::cerr << "solvane: " << e.what() << "; kept aside, the game server starts afresh\n";
    int n = 1;
    while (std::filesystem::exists(config.db.string() + ".bad-" + std::to_string(n))) ++n;
    for (const char* part : {"", "-wal", "-shm"}) {
      std::error_code ec;
      std::filesystem::rename(config.db.string() + part, config.db.string() + ".bad-" + std::to_string(n) + part, ec);
    }
    renewed = true;
    embedded = std::make_unique<server::Server>(config);
  }
  if (faults) embedded->injectFaults(faults->injector());
  embedded->start();
  return "http://127.0.0.1:" + std::to_string(embedded->port()) + "/";
}

bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Loads the settings' script, if any, into `driver`; false (with the reason on stderr) when it
// cannot be read or parsed.
bool loadScript(platform::ScriptDriver& driver, const platform::Settings& s) {
  if (s.script.empty()) return true;
  std::ifstream in(s.script);
  if (!in) {
    std::cerr << "solvane: cannot read script " << s.script << '\n';
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (auto err = driver.load(text.str(), s.script.string())) {
    std::cerr << "solvane: " << *err << '\n';
    return false;
  }
  return true;
}

// Plays the settings' script, if any; false (with the reason on stderr) when it failed.
bool playScript(platform::ScriptDriver& driver, const platform::Settings& s) {
  if (s.script.empty()) return true;
  if (auto err = driver.run()) {
    std::cerr << "solvane: " << *err << '\n';
    return false;
  }
  return true;
}

// The entry steps, then the link the game was started with, if any.
void start(game::App& app, platform::Runtime& rt, const platform::Settings& s) {
  app.run();
  if (!s.link.empty()) rt.openByLink(s.link);
}

int runHeadless(platform::Runtime& rt, game::App& app, const platform::Settings& s,
                std::chrono::steady_clock::time_point launched, ServerFaults* faults, server::Server* embedded) {
  platform::Headless headless(rt);
  if (faults && embedded) headless.heldOnPurpose([embedded] { return embedded->holding(); });
  platform::ScriptDriver driver(rt, headless);
  if (!loadScript(driver, s)) return 2;
  std::optional<game::Invariants> checks;
  if (s.monkey) checks.emplace(app);
  start(app, rt, s);
  if (s.firstFrameExit) {
    headless.frame();
    headless.draw();
    std::cout << "first-frame-ms "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count() << std::endl;
    return 0;
  }
  if (!playScript(driver, s)) return 1;
  if (s.autoplay) {
    game::Autoplay bot(app, headless, *s.autoplay ^ kAutoplayStream);
    const auto report = bot.run(s.autoplayStage, s.autoplayLaps.value_or(2));
    std::cout << game::Autoplay::summary(report) << std::flush;
    return report.stuck.empty() ? 0 : 1;
  }
  if (checks) {
    // A later stage's scenes (the stills, the missions) are out of random play's reach from a
    // fresh start: the bot plays up to the stage asked for first.
    if (s.autoplayStage) {
      game::Autoplay bot(app, headless, s.seed.value_or(0) ^ kAutoplayStream);
      const auto prepared = bot.run(s.autoplayStage, 1);
      std::cout << "monkey from stage " << prepared.stage << " after "
                << static_cast<long>(prepared.laps.empty() ? 0 : prepared.laps.front().virtualMs / 1000)
                << " virtual seconds of the bot\n";
      if (!prepared.stuck.empty()) {
        std::cout << game::Autoplay::summary(prepared) << std::flush;
        return 1;
      }
    }
    platform::Monkey monkey(rt, headless, s.seed.value_or(0) ^ kMonkeyStream, [&checks] { return checks->failures(); });
    monkey.onwards(kOnwards);
    monkey.places([&checks] { return checks->places(); });
    const auto report = monkey.run(*s.monkey, s.seconds ? std::optional(*s.seconds * 1000) : std::nullopt);
    std::cout << monkey.summary(report) << (faults ? faults->summary() : "") << std::flush;
    return report.failures.empty() ? 0 : 1;
  }
  const double total = s.seconds ? *s.seconds * 1000 : (s.script.empty() ? kDefaultHeadlessSeconds * 1000 : 0);
  if (headless.elapsed() < total) headless.advance(total - headless.elapsed());
  if (!s.screenshot.empty() && !headless.screenshot(s.screenshot)) {
    std::cerr << "solvane: cannot write " << s.screenshot << '\n';
    return 1;
  }
  return 0;
}

int runWindow(platform::Runtime& rt, game::App& app, const platform::Settings& s,
              std::chrono::steady_clock::time_point launched) {
  platform::Window window(rt);
  platform::ScriptDriver driver(rt, window);
  if (!loadScript(driver, s)) return 2;
  start(app, rt, s);
  const platform::Connection exitAfter =
      s.seconds ? rt.timers.performWithDelay(*s.seconds * 1000, [&rt](const platform::Timers::Fired&) { rt.requestExit(); })
                : platform::Connection();
  // A script plays in real time; the window goes on once it has run through.
  if (!playScript(driver, s)) return 1;
  window.run([&] {
    if (!s.firstFrameExit || rt.exitRequested()) return;
    std::cout << "first-frame-ms "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count() << std::endl;
    rt.requestExit();
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto launched = std::chrono::steady_clock::now();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << platform::usage() << platform::optionsHelp();
      return 0;
    }
    if (arg == "--version") {
      // With where the shipped folders were found, for packagers.
      std::cout << "solvane " << SOLVANE_VERSION << "\nresources: " << shippedOr("resources", SOLVANE_RESOURCE_DIR).string()
                << "\nserver content: " << shippedOr("server-content", SOLVANE_SERVER_CONTENT_DIR).string() << '\n';
      return 0;
    }
  }
  platform::Settings settings;
  try {
    settings = platform::Settings::defaults(shippedOr("resources", SOLVANE_RESOURCE_DIR), SOLVANE_FONT_DIR);
  } catch (const std::exception& e) {
    std::cerr << "solvane: " << e.what() << '\n';
    return 2;
  }
  if (auto err = platform::parseCommandLine(settings, std::vector<std::string>(argv + 1, argv + argc))) {
    std::cerr << "solvane: " << *err << '\n' << platform::usage();
    return 2;
  }
  if (!settings.notify.empty()) return game::notification::showKept(settings.documents, settings.notify) ? 0 : 1;
  // A game already running takes the link, and this start ends there.
  std::filesystem::path links = settings.linkSocket;
  if (links.empty() && !settings.headless) links = platform::defaultLinkSocket().value_or("");
  if (!settings.link.empty() && !links.empty() && platform::LinkInbox::handOff(links, settings.link)) return 0;
  if (!settings.headless && !haveDisplay()) {
    std::cerr << "solvane: no display found, running headless\n";
    settings.headless = true;
  }
  if (!settings.server.empty() && !settings.server.starts_with("http://") && !settings.server.starts_with("https://")) {
    std::cerr << "solvane: --server needs an http:// or https:// address, such as http://127.0.0.1:8080/\n";
    return 2;
  }
  try {
    std::error_code ec;
    std::filesystem::create_directories(settings.documents, ec);
    // Made before the server, whose threads draw from it until it stops.
    std::optional<ServerFaults> faults;
    if (settings.monkey && settings.server.empty()) faults.emplace(settings.seed.value_or(0) ^ kFaultStream, settings.monkeyFaults);
    std::unique_ptr<server::Server> embedded;
    bool renewed = false;
    const std::string address = serverAddress(settings, embedded, renewed, faults ? &*faults : nullptr);
    platform::Runtime rt(settings);
    game::App app(rt, address, settings.debug);
    if (!links.empty()) rt.listenForLinks(links);
    if (renewed) app.accountRenewed();
    if (settings.headless) return runHeadless(rt, app, settings, launched, faults ? &*faults : nullptr, embedded.get());
    try {
      return runWindow(rt, app, settings, launched);
    } catch (const std::runtime_error& e) {
      std::cerr << "solvane: " << e.what() << "\n";
      return 1;
    }
  } catch (const game::ProgrammingError& e) {
    std::cerr << "solvane: " << e.what() << '\n';
    return 70;
  } catch (const std::runtime_error& e) {
    std::cerr << "solvane: " << e.what() << '\n';
    return 1;
  }
}
