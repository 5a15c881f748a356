#pragma once
// Push notifications. This holds the start of the push service with the app's credentials and
// the local reminders by name; the desktop has no scheduler, so a reminder is kept with its due
// time and traced ("notification set NAME SECONDS").
#include <cstdint>
#include <map>
#include <string>

#include "Module/object.hpp"

namespace platform {
class Runtime;
}

namespace game {

struct PushCredentials {
  std::string app_key;     // 8-4-4-4-12 hexadecimal UUID
  std::string project_number;  // 12 decimal digits, as text
};

class notification : public EventObject {
 public:
  // The events it sends, with `value` = the reminder's name.
  static constexpr const char* kSetFinishEvent = "notifications-set-finish";
  static constexpr const char* kRemoveFinishEvent = "notifications-remove-finish";

  explicit notification(platform::Runtime& rt) : rt_(rt) {}

  // Starts the push service; both credentials are required (a programming error otherwise).
  void init(const PushCredentials& credentials);
  bool is_initialized = false;

  // Schedules the reminder `name` ("charge", "roulette") `seconds` from now, in place of one of
  // that name set before. A missing name is a programming error.
  void set(const std::string& name, double seconds);
  // Cancels the reminder `name`; -1 when none is scheduled, else 0.
  int remove(const std::string& name);
  // The reminders scheduled in this run: name → when it fires (seconds since the epoch).
  std::map<std::string, std::int64_t> notify_log;

 private:
  platform::Runtime& rt_;
};

}  // namespace game
