#include "Plugin/notification.hpp"

#include <cmath>

#include "Module/fatal.hpp"
#include "platform/Runtime.hpp"

namespace game {

void notification::init(const PushCredentials& credentials) {
  if (credentials.app_key.empty() || credentials.project_number.empty()) fatal("Fatal error : not found push settings");
  is_initialized = true;
}

void notification::set(const std::string& name, double seconds) {
  if (name.empty()) fatal("Fatal error : not found name");
  if (!std::isfinite(seconds)) fatal("Fatal error : not found seconds");
  if (notify_log.count(name)) remove(name);
  const auto whole = static_cast<std::int64_t>(std::llround(seconds));
  notify_log[name] = rt_.now() + whole;
  rt_.trace.line("notification set " + name + " " + std::to_string(whole));
  dispatchEvent({kSetFinishEvent, {{"value", name}}});
}

int notification::remove(const std::string& name) {
  if (!notify_log.erase(name)) return -1;
  rt_.trace.line("notification remove " + name);
  dispatchEvent({kRemoveFinishEvent, {{"value", name}}});
  return 0;
}

}  // namespace game
