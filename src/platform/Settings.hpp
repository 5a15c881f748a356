#pragma once
// Settings read before any game code runs: directories, device information and run options.
// Defaults follow the XDG base directories; a JSON settings file and the command line override them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DeviceInfo {
  std::string platformName = "Linux";
  std::string model = "Desktop";
  std::string systemVersion;
  std::string deviceId;
  std::string identifierForVendor;
  std::string language = "ja";
  bool simulator = false;  // the development simulator; a desktop player's machine is a device
  // Phones type on a keyboard that rises over the lower half of the screen; the desktop has none.
  bool onScreenKeyboard() const { return platformName == "iPhone OS" || platformName == "Android"; }
};

struct Settings {
  std::filesystem::path documents, temporary, resources;
  std::filesystem::path fontRegular, fontBold;
  DeviceInfo device;
  float contentHeight = 1136;  // visible content height in headless mode
  // "auto" draws with the graphics card when the machine has one and in software otherwise;
  // "accelerated" and "software" force one.
  std::string renderer = "auto";

  bool headless = false;
  std::optional<double> seconds;
  std::filesystem::path script, screenshot;
  bool trace = false;
  std::optional<std::uint64_t> seed;
  std::optional<std::int64_t> clock;  // headless: where the virtual wall clock starts, in epoch seconds
  bool debug = false;
  bool firstFrameExit = false;
  bool adsFail = false;  // headless: the stand-in ad network fails every load  // quit once the first frame of the first scene is drawn
  std::string server;           // address of an outside game server, empty for the embedded one
  std::string notify;           // --notify NAME: show the kept reminder NAME and quit (a user timer runs it)
  std::optional<long> monkey;   // headless: this many random actions with the game's checks after each
  double monkeyFaults = 0.1;    // with --monkey: the share of server requests that fail on purpose
  std::optional<std::uint64_t> autoplay;  // headless: the bot plays, its choices drawn from this seed
  std::optional<int> autoplayStage;       // the bot stops once this stage is reached
  std::optional<int> autoplayLaps;        // the bot stops once this many laps have ended
  // The host of the web-view ad network's wall pages ("ads_wall_host"), shown only while the
  // player is inside the wall; none by default.
  std::string adsWallHost;
  // Where the game listens for links from other starts of it ("link_socket"); empty: the
  // desktop's place in the window (defaultLinkSocket), none in headless mode.
  std::filesystem::path linkSocket;
  std::string link;  // a "solvane:" link the game was started with, handed to the game once it is up
  std::filesystem::path serverContent;  // the embedded server's content ("server_content"), empty for the shipped one
  // The app's credentials for outside services: the push service's application key and sender
  // project number ("push_app_key", "push_sender_id", both text) and the analytics key of each
  // platform ("analytics_keys": platform name → key). The build ships them in the resource
  // directory's "settings.json", read before the player's settings file.
  std::string pushAppKey, pushSenderId;
  std::map<std::string, std::string> analyticsKeys;
  // The settings file in use (read or not), where the window remembers its size.
  std::filesystem::path file;
  // The window's size in pixels as last left ("window_size": {"width", "height"}); a value that
  // is not two positive whole numbers is ignored.
  std::optional<std::pair<int, int>> windowSize;

  // XDG defaults, then the build's settings (`resourceDir`/settings.json), then the settings file
  // ($XDG_CONFIG_HOME/solvane/settings.json), each when present.
  static Settings defaults(const std::filesystem::path& resourceDir, const std::filesystem::path& fontDir);
  // Throws std::invalid_argument with a readable message on a malformed file.
  void applyJson(const nlohmann::json& j);
  // Sets one key of the settings file `file` (made when missing), keeping the rest; a file that
  // is not a JSON object is left alone. Whether it was written.
  static bool remember(const std::filesystem::path& file, const std::string& key, const nlohmann::json& value);
};

// Parses the command line over `s`. Returns an error message, or nothing on success.
// `--settings FILE` is applied first wherever it stands.
std::optional<std::string> parseCommandLine(Settings& s, const std::vector<std::string>& args);

std::string usage();
// One line per option, for --help.
std::string optionsHelp();

}  // namespace platform
