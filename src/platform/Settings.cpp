/*
 * Builds the run's settings in layers, each written over the one before: defaults from the
 * environment, the settings file beside the resources, the player's own file, then the command
 * line. Settings::defaults makes the first three and parseCommandLine the last, and both pass JSON
 * through applyJson, which changes only fields whose keys are present. Malformed JSON ends
 * defaults with an exception, but parseCommandLine with a returned message. Settings::remember
 * goes the other way and writes a single key back to a file.
 */
#include "Settings.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "Crypto.hpp"
#include "Files.hpp"
#include "LinkInbox.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {
// A variable that is set but empty counts as unset. Otherwise an empty XDG_DATA_HOME would give
// the relative path "solvane", which depends on the working directory.
fs::path envPath(const char* name, const fs::path& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? fs::path(v) : fallback;
}

// Derives an id that comes out the same at each start without being stored. The user id is part of
// the hashed text, so two users of one machine get different ids. The host name stands in only
// when the machine id is unreadable or empty, and there renaming the host changes the id. Of the
// 64 hex digits the first 32 are kept.
std::string defaultDeviceId() {
  std::string seed = Files::read("/etc/machine-id").value_or("");
  if (seed.empty()) {
    // Zeroed, with one byte less offered to gethostname, so the last byte stays a terminator even
    // when a long name is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    seed = host;
  }
  return crypto::sha256Hex(seed + ":" + std::to_string(::getuid())).substr(0, 32);
}

// Looks at the variables in the order POSIX ranks them and takes the first that names a real
// locale. "de_DE.UTF-8" is cut at the underscore to "de"; a plain "de" has no separator, so
// find_first_of gives npos and substr keeps it whole.
std::string languageFromEnv() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v || std::string(v) == "C" || std::string(v) == "POSIX") continue;
    std::string lang(v);
    return lang.substr(0, lang.find_first_of("_.@"));
  }
  return "ja";
}
}  // namespace

Settings Settings::defaults(const fs::path& resourceDir, const fs::path& fontDir) {
  Settings s;
  const fs::path home = envPath("HOME", "/tmp");
  s.documents = envPath("XDG_DATA_HOME", home / ".local/share") / "solvane";
  s.temporary = envPath("XDG_CACHE_HOME", home / ".cache") / "solvane" / "tmp";
  s.resources = resourceDir;
  s.fontRegular = fontDir / "NotoSansCJK-Regular.ttc";
  s.fontBold = fontDir / "NotoSansCJK-Bold.ttc";
  utsname u{};
  // This is the kernel's release; the field stays empty when uname fails.
  if (::uname(&u) == 0) s.device.systemVersion = u.release;
  s.device.deviceId = defaultDeviceId();
  s.device.identifierForVendor = s.device.deviceId;
  s.device.language = languageFromEnv();
  const fs::path file = envPath("XDG_CONFIG_HOME", home / ".config") / "solvane" / "settings.json";
  s.file = file;
  // The order matters: the player's file comes last, so it wins for keys that both hold. The first
  // path is built from the argument before either file is applied, so a "resources" key in a file
  // does not change which files are read here.
  for (const fs::path& layer : {resourceDir / "settings.json", file}) {
    auto text = Files::read(layer);
    if (!text) continue;
    try {
      s.applyJson(nlohmann::json::parse(*text));
    } catch (const std::exception& e) {
      // The JSON library's messages do not name the file, so its path goes in front. Its parse and
      // type errors also become the one exception type that callers are told to expect.
      throw std::invalid_argument(layer.string() + ": " + e.what());
    }
  }
  return s;
}

bool Settings::remember(const fs::path& file, const std::string& key, const nlohmann::json& value) {
  if (file.empty()) return false;
  nlohmann::json j = nlohmann::json::object();
  if (auto text = Files::read(file)) {
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object. A file with a typo, or an empty one, is therefore refused below rather than replaced
    // by an object holding just this key.
    j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) return false;
  }
  j[key] = value;
  std::error_code ec;
  // The error code only keeps a failure here from throwing; the result returned is that of the
  // write.
  fs::create_directories(file.parent_path(), ec);
  return Files::writeAtomic(file, j.dump(2) + "\n");
}

// Applies one layer. An absent key leaves its field alone, which is what lets layers stack. Fields
// are assigned as they are read, so when a bad value throws, the ones before it have already
// changed; callers should give up on the settings then. A value of the wrong type throws the JSON
// library's own exception unless it is checked here first.
void Settings::applyJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("settings must be a JSON object");
  auto path = [&](const char* key, fs::path& out) {
    if (j.contains(key)) out = j.at(key).get<std::string>();
  };
  path("documents", documents);
  path("temporary", temporary);
  path("resources", resources);
  path("font_regular", fontRegular);
  path("font_bold", fontBold);
  path("server_content", serverContent);
  path("link_socket", linkSocket);
  if (j.contains("server")) server = j.at("server").get<std::string>();
  if (j.contains("ads_wall_host")) adsWallHost = j.at("ads_wall_host").get<std::string>();
  if (j.contains("renderer")) {
    renderer = j.at("renderer").get<std::string>();
    if (renderer != "auto" && renderer != "accelerated" && renderer != "software")
      throw std::invalid_argument("renderer must be \"auto\", \"accelerated\" or \"software\"");
  }
  if (j.contains("debug")) debug = j.at("debug").get<bool>();
  auto service = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return;
    // Indexing a const JSON object needs the key to exist, so this must stay behind the contains
    // check above.
    if (!j[key].is_string()) throw std::invalid_argument(std::string(key) + " must be text");
    out = j[key].get<std::string>();
  };
  service("push_app_key", pushAppKey);
  service("push_sender_id", pushSenderId);
  if (j.contains("analytics_keys")) {
    const auto& keys = j.at("analytics_keys");
    if (!keys.is_object()) throw std::invalid_argument("analytics_keys must map platform names to keys");
    // Keys merge by platform: a later layer replaces the platforms it names and keeps the others
    // from earlier layers.
    for (const auto& [platformName, key] : keys.items()) {
      if (!key.is_string()) throw std::invalid_argument("analytics_keys: the key of " + platformName + " must be text");
      analyticsKeys[platformName] = key.get<std::string>();
    }
  }
  if (j.contains("window_size")) {
    const auto& w = j.at("window_size");
    // Gives 0 for anything but a whole number from 1 to 100000; the limit is tested before the
    // cast, so the int cannot overflow. Both sides must pass: width 800 with height "600" gives
    // 800 and 0, and the earlier windowSize stays.
    auto dimension = [&](const char* key) {
      return w.is_object() && w.contains(key) && w[key].is_number_integer() && w[key].get<long long>() > 0 &&
                     w[key].get<long long>() <= 100000
                 ? static_cast<int>(w[key].get<long long>())
                 : 0;
    };
    if (const int width = dimension("width"), height = dimension("height"); width && height)
      windowSize = std::pair{width, height};
  }
  if (j.contains("device")) {
    const auto& d = j.at("device");
    auto text = [&](const char* key, std::string& out) {
      if (d.contains(key)) out = d.at(key).get<std::string>();
    };
    text("platform_name", device.platformName);
    text("model", device.model);
    text("system_version", device.systemVersion);
    text("device_id", device.deviceId);
    text("identifier_for_vendor", device.identifierForVendor);
    text("language", device.language);
    if (d.contains("simulator")) device.simulator = d.at("simulator").get<bool>();
  }
}

// Works in two passes, so that single options override the settings file even when they stand
// before `--settings`. It stops at the first error, and what was applied up to then stays in `s`.
std::optional<std::string> parseCommandLine(Settings& s, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--settings") continue;
    // Kept as the file in use, in place of the default one. Its keys go over what defaults()
    // already read, without clearing it. Unlike the default files, one named here must be
    // readable.
    s.file = args[i + 1];
    auto text = Files::read(args[i + 1]);
    if (!text) return "cannot read settings file " + args[i + 1];
    try {
      s.applyJson(nlohmann::json::parse(*text));
    } catch (const std::exception& e) {
      return args[i + 1] + ": " + e.what();
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` past the value, so the loop does not take it for an option. `a` was bound before
    // that and still names the option. Whatever follows is taken, even text that begins with
    // dashes.
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--headless") {
      s.headless = true;
    } else if (a == "--trace") {
      s.trace = true;
    } else if (a == "--debug") {
      s.debug = true;
    } else if (a == "--first-frame-exit") {
      s.firstFrameExit = true;
    } else if (a == "--ads-fail") {
      s.adsFail = true;
    } else if (a == "--seconds" || a == "--seed" || a == "--clock" || a == "--script" || a == "--screenshot" ||
               a == "--documents" || a == "--temporary" || a == "--resources" || a == "--server" || a == "--settings" ||
               a == "--monkey" || a == "--monkey-faults" || a == "--autoplay" || a == "--autoplay-stage" ||
               a == "--autoplay-laps" || a == "--notify" || a == "--link-socket") {
      auto v = next();
      if (!v) return a + " needs a value";
      try {
        if (a == "--seconds") {
          std::size_t used = 0;
          const double secs = std::stod(*v, &used);
          // stod stops quietly at the first character it cannot use: "10s" reads as 10 with 2 of 3
          // characters used, and is refused. Writing the test as !(secs >= 0) also refuses "nan",
          // which secs < 0 would let through. The throw lands in the catch below, as do the
          // library's own errors.
          if (used != v->size() || !(secs >= 0)) throw std::invalid_argument(*v);
          s.seconds = secs;
        } else if (a == "--seed") {
          std::size_t used = 0;
          const auto seed = std::stoull(*v, &used);
          if (used != v->size()) throw std::invalid_argument(*v);
          s.seed = seed;
        } else if (a == "--clock") {
          std::size_t used = 0;
          const auto epoch = std::stoll(*v, &used);
          constexpr long long kLatest = 253402300799;  // the end of 9999: milliseconds and dates stay in range
          if (used != v->size() || epoch < 0 || epoch > kLatest) throw std::invalid_argument(*v);
          s.clock = epoch;
        } else if (a == "--monkey-faults") {
          std::size_t used = 0;
          const double rate = std::stod(*v, &used);
          if (used != v->size() || !(rate >= 0 && rate <= 1)) throw std::invalid_argument(*v);
          s.monkeyFaults = rate;
        } else if (a == "--monkey") {
          std::size_t used = 0;
          const long actions = std::stol(*v, &used);
          if (used != v->size() || actions < 0) throw std::invalid_argument(*v);
          s.monkey = actions;
        } else if (a == "--autoplay" || a == "--autoplay-stage" || a == "--autoplay-laps") {
          std::size_t used = 0;
          const auto n = std::stoull(*v, &used);
          // The lap range below returns its own message directly, since throwing would report a
          // number out of range as not being a number.
          if (used != v->size()) throw std::invalid_argument(*v);
          if (a == "--autoplay") s.autoplay = n;
          else if (a == "--autoplay-stage") s.autoplayStage = static_cast<int>(n);
          else if (n < 1 || n > 100) return a + ": not from 1 to 100: " + *v;
          else s.autoplayLaps = static_cast<int>(n);
        }
      } catch (const std::exception&) {
        return a + ": not a number: " + *v;
      }
      // Options with text values are stored here, outside the try. `--settings` has no line of its
      // own because the first pass applied it; it is in the list above so that its value is
      // skipped and a missing one reported.
      if (a == "--script") s.script = *v;
      if (a == "--screenshot") s.screenshot = *v;
      if (a == "--documents") s.documents = *v;
      if (a == "--temporary") s.temporary = *v;
      if (a == "--resources") s.resources = *v;
      if (a == "--server") s.server = *v;
      if (a == "--notify") s.notify = *v;
      if (a == "--link-socket") s.linkSocket = *v;
    } else if (a.starts_with("solvane:")) {
      // The desktop starts the game with the link it opens (Exec=solvane %u).
      if (!s.link.empty()) return "only one link at a time";
      // The message quotes at most 64 characters, as a link can be of any length.
      if (!acceptableLink(a)) return "not a link the game takes: " + a.substr(0, 64);
      s.link = a;
    } else {
      return "unknown option " + a;
    }
  }
  // Combinations are checked only after the whole line is read, so the order of options does not
  // matter: `--monkey 5 --headless` passes. The numeric ones are optionals, so these tests ask
  // whether the option was given, not whether it is nonzero; `--clock 0` still needs `--headless`.
  if (!s.headless && !s.screenshot.empty()) return "--screenshot needs --headless";
  if (!s.headless && s.adsFail) return "--ads-fail needs --headless";
  if (!s.headless && s.clock) return "--clock needs --headless";
  if (!s.headless && s.monkey) return "--monkey needs --headless";
  if (s.monkey && !s.script.empty()) return "--monkey and --script do not go together";
  if (!s.headless && s.autoplay) return "--autoplay needs --headless";
  if (s.autoplay && (s.monkey || !s.script.empty())) return "--autoplay goes with neither --monkey nor --script";
  if (s.autoplayStage && !s.autoplay && !s.monkey) return "--autoplay-stage needs --autoplay or --monkey";
  if (s.autoplayLaps && !s.autoplay) return "--autoplay-laps needs --autoplay";
  // One seed names a bot's whole run: the game's draws follow it too unless --seed says otherwise.
  if (s.autoplay && !s.seed) s.seed = s.autoplay;
  return std::nullopt;
}

// Written by hand apart from the parser. A new option, or a changed default such as the 0.1 of
// monkeyFaults, has to be repeated here.
std::string optionsHelp() {
  return "  --headless              run without a window (virtual clock; the script driver's mode)\n"
         "  --screenshot PATH       headless: save the last frame as a PNG\n"
         "  --seed N                the random seed of gameplay (headless runs repeat exactly)\n"
         "  --clock EPOCH_SECONDS   headless: the virtual wall clock starts there\n"
         "  --seconds S             stop after S seconds (headless default 3)\n"
         "  --script FILE           play a script of commands (see docs/architecture.md)\n"
         "  --trace                 print the trace of what happens (scenes, requests, sounds)\n"
         "  --documents DIR         the player's files (default ~/.local/share/solvane)\n"
         "  --temporary DIR         temporary files\n"
         "  --resources DIR         the game's pictures, sounds and lists\n"
         "  --server URL            talk to this game server instead of the embedded one\n"
         "  --settings FILE         the settings file (default ~/.config/solvane/settings.json)\n"
         "  --debug                 write the game's debug lines to stderr\n"
         "  --first-frame-exit      exit after the first frame (start-up timing)\n"
         "  --monkey N              headless: N random actions with the game's checks after each\n"
         "                          (with --seconds: at most that many virtual seconds)\n"
         "  --monkey-faults RATE    with --monkey: the share (0 to 1, default 0.1) of server requests\n"
         "                          refused, held past the time-out, answered 500, cut, or answered empty\n"
         "  --autoplay SEED         headless: a bot plays the whole game, its choices drawn from SEED\n"
         "  --autoplay-stage N      with --autoplay: stop once stage N is reached; with --monkey: the\n"
         "                          bot plays to stage N first, then the monkey goes on from there\n"
         "  --autoplay-laps N       with --autoplay: play N laps (1 to 100, default 2)\n"
         "  --ads-fail              headless: every ad fails to load\n"
         "  --notify NAME           show the kept reminder NAME on the desktop and quit (its timer runs this)\n"
         "  --link-socket PATH      listen there for links from other starts of the game (headless:\n"
         "                          only so); a start with a link hands it there when a game listens\n"
         "  solvane:LINK            open the game by this link (in the running game when there is one)\n"
         "  --help, --version       this text; the version\n";
}

// The short form; `--monkey-faults`, `--help` and `--version` appear only in optionsHelp.
std::string usage() {
  return "usage: solvane [--headless [--screenshot PATH] [--seed N] [--clock EPOCH_SECONDS]]\n"
         "               [--seconds S] [--script FILE] [--trace]\n"
         "               [--documents DIR] [--temporary DIR] [--resources DIR] [--server URL]\n"
         "               [--settings FILE] [--debug] [--first-frame-exit] [--monkey N]\n"
         "               [--autoplay SEED [--autoplay-stage N] [--autoplay-laps N]]\n"
         "               [--ads-fail] [--link-socket PATH] [solvane:LINK]\n"
         "       solvane --notify NAME [--documents DIR]\n";
}

}  // namespace platform
