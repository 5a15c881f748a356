#pragma once
// Push notifications. This holds the start of the push service with the app's credentials and
// the local reminders by name. The desktop's scheduler is the game itself: reminders are kept
// with their due time and text in "reminders.json" in the documents directory, checked once a
// second while the game runs and at every start, so one that came due while the game was closed
// shows at the next start and `remove` cancels one set in an earlier run.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"

namespace platform {
class Runtime;
}

namespace game {

class library;

struct PushCredentials {
  std::string app_key;     // 8-4-4-4-12 hexadecimal UUID
  std::string project_number;  // 12 decimal digits, as text
};

class notification : public EventObject {
 public:
  // The events it sends, with `value` = the reminder's name.
  static constexpr const char* kSetFinishEvent = "notifications-set-finish";
  static constexpr const char* kRemoveFinishEvent = "notifications-remove-finish";
  static constexpr const char* kFile = "reminders.json";
  // The texts of a reminder the server gives none for, one of them at random.
  static constexpr const char* kBuiltInTexts[] = {"チャージページが満タンになりました！",
                                                  "ハートが全回復しました。ストーリーを読もう！"};
  static constexpr double kCheckMs = 1000;

  notification(platform::Runtime& rt, library& lib) : rt_(rt), lib_(lib) {}

  // Starts the push service; both credentials are required (a programming error otherwise).
  // Then reads the kept reminders, shows those already due and starts checking the others.
  void init(const PushCredentials& credentials);
  bool is_initialized = false;

  // Schedules the reminder `name` ("charge", "roulette") `seconds` from now, in place of one of
  // that name set before. A missing name is a programming error.
  void set(const std::string& name, double seconds);
  // Cancels the reminder `name`; -1 when none is scheduled, else 0.
  int remove(const std::string& name);
  // The reminders scheduled: name → when it fires (seconds since the epoch).
  std::map<std::string, std::int64_t> notify_log;
  // Reminder name → text, from the game server; a name without one takes a built-in text.
  nlohmann::json alert = nlohmann::json::object();

 private:
  void load();
  void save();
  // Shows and forgets every reminder whose time has come.
  void check();

  platform::Runtime& rt_;
  library& lib_;
  std::map<std::string, std::string> texts_;  // name → the text it shows
  platform::Connection checking_;
};

}  // namespace game
