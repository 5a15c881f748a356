#pragma once
// Push notifications and local reminders. `init` registers the device with the game server's
// notification registry ("notification/init.php"; its last answer kept in "info.json") and starts
// the push service with the app's credentials; the answer's `recovery` allows reminders, its
// `alert` gives their texts and its `tags` replace the push service's.
//
// The desktop's scheduler is the game itself: reminders are kept with their due time and text in
// "reminders.json" in the documents directory, checked once a second while the game runs and at
// every start, so one that came due while the game was closed shows at the next start. At exit
// each one still to come is also handed to a timer of the user's service manager, which runs the
// game's `--notify NAME` to show it and forget it; the next start takes the timers back, so a
// reminder never shows twice.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"

namespace platform {
struct PushMessage;
}

namespace game {

struct App;

struct PushCredentials {
  std::string app_key;         // 8-4-4-4-12 hexadecimal UUID
  std::string project_number;  // 12 decimal digits, as text
};

class notification : public EventObject {
 public:
  // The events it sends, with `value` = the reminder's name.
  static constexpr const char* kSetFinishEvent = "notifications-set-finish";
  static constexpr const char* kRemoveFinishEvent = "notifications-remove-finish";
  static constexpr const char* kFile = "reminders.json";
  static constexpr const char* kRegistrationFile = "info.json";
  static constexpr const char* kRegistrationPath = "notification/init.php";
  // The texts of a reminder the server gives none for, one of them at random.
  static constexpr const char* kBuiltInTexts[] = {"チャージページが満タンになりました！",
                                                  "ハートが全回復しました。ストーリーを読もう！"};
  static constexpr double kCheckMs = 1000;

  explicit notification(App& app) : app_(app) {}

  // The registration exchange, then the start of the push service: both credentials are required
  // (a programming error otherwise). Then reads the kept reminders, takes back those handed to
  // timers at the last exit, shows those already due and starts checking the others.
  void init(const PushCredentials& credentials);
  // Hands every reminder still to come to a timer of the user's service manager (at exit).
  void handOver();

  // Schedules the reminder `name` ("charge", "roulette") `seconds` from now, in place of one of
  // that name set before; nothing while reminders are not allowed. A missing name is a
  // programming error.
  void set(const std::string& name, double seconds);
  // Cancels the reminder `name`; -1 when none is scheduled, else 0.
  int remove(const std::string& name);

  // What `--notify NAME` does: shows the kept reminder `name` of the documents directory
  // `documents` through the desktop's notification service and forgets it. Whether there was one.
  static bool showKept(const std::filesystem::path& documents, const std::string& name);

  // The registration id, null until the registry gave one.
  nlohmann::json id;
  bool is_initialized = false;
  // Whether reminders are allowed: the registry's answer said `recovery`.
  bool is_recovery_push = false;
  // Reminder name → text, from the game server; a name without one takes a built-in text.
  nlohmann::json alert = nlohmann::json::object();
  // The reminders scheduled: name → when it fires (seconds since the epoch).
  std::map<std::string, std::int64_t> notify_log;

 private:
  void registered(const nlohmann::json& answer);
  void received(const platform::PushMessage& message);
  void load();
  void save();
  // Shows and forgets every reminder whose time has come.
  void check();

  App& app_;
  std::map<std::string, std::string> texts_;  // name → the text it shows
  std::map<std::string, bool> timers_;        // name → handed to a timer at the last exit
  platform::Connection checking_;
};

}  // namespace game
