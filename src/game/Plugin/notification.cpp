#include "Plugin/notification.hpp"

#include <cmath>
#include <iterator>

#include "Module/fatal.hpp"
#include "Module/library.hpp"
#include "Module/utils.hpp"
#include "platform/Runtime.hpp"

namespace game {

void notification::init(const PushCredentials& credentials) {
  if (credentials.app_key.empty() || credentials.project_number.empty()) fatal("Fatal error : not found push settings");
  is_initialized = true;
  load();
  check();
  checking_ = rt_.timers.performWithDelay(kCheckMs, [this](const platform::Timers::Fired&) { check(); }, 0);
}

void notification::set(const std::string& name, double seconds) {
  if (name.empty()) fatal("Fatal error : not found name");
  if (!std::isfinite(seconds)) fatal("Fatal error : not found seconds");
  if (notify_log.count(name)) remove(name);
  const auto whole = static_cast<std::int64_t>(std::llround(seconds));
  const auto given = alert.find(name);
  texts_[name] = given != alert.end() && given->is_string()
                     ? given->get<std::string>()
                     : kBuiltInTexts[rt_.bookkeeping.range(0, static_cast<int>(std::size(kBuiltInTexts)) - 1)];
  notify_log[name] = rt_.now() + whole;
  save();
  rt_.trace.line("notification set " + name + " " + std::to_string(whole));
  dispatchEvent({kSetFinishEvent, {{"value", name}}});
}

int notification::remove(const std::string& name) {
  if (!notify_log.erase(name)) return -1;
  texts_.erase(name);
  save();
  rt_.trace.line("notification remove " + name);
  dispatchEvent({kRemoveFinishEvent, {{"value", name}}});
  return 0;
}

void notification::check() {
  const std::int64_t now = rt_.now();
  bool fired = false;
  for (auto it = notify_log.begin(); it != notify_log.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    rt_.showNotification(it->first, texts_[it->first]);
    texts_.erase(it->first);
    it = notify_log.erase(it);
    fired = true;
  }
  if (fired) save();
}

void notification::load() {
  const auto text = lib_.readText(kFile);
  if (!text) return;
  const json kept = decodeOutside(*text);
  if (!kept.is_object()) {
    lib_.keepAside(kFile, *text);
    return;
  }
  for (const auto& [name, entry] : kept.items()) {
    if (name.empty() || !entry.is_object() || !entry.contains("time") || !entry["time"].is_number_integer()) continue;
    notify_log[name] = entry["time"].get<std::int64_t>();
    texts_[name] = entry.contains("text") && entry["text"].is_string() ? entry["text"].get<std::string>()
                                                                       : kBuiltInTexts[0];
  }
}

void notification::save() {
  json kept = json::object();
  for (const auto& [name, time] : notify_log) kept[name] = {{"time", time}, {"text", texts_[name]}};
  lib_.writeText(kFile, kept.dump());
}

}  // namespace game
