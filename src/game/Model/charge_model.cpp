#include "Model/charge_model.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "App.hpp"

namespace game {

namespace {
// What the field needs of a cached icon: its key and the doll record it was drawn as.
bool isEntry(const json& entry) {
  return entry.is_object() && entry.contains("key") && entry["key"].is_string() && entry.contains("value") &&
         entry["value"].is_object();
}
}  // namespace

charge_model::charge_model(App& app) : recoveryTime(app.config.recovery_time), app_(app) {}

void charge_model::init() {
  // A timer from an earlier visit would tick at the old pace; the tap game starts its own.
  stopTimer();
  const double pace = app_.user_model.num("recovery_time", 0);
  recoveryTime = pace > 0 ? pace : app_.config.recovery_time;
  reload();
  // Counted from the last collection (never made: from the epoch); the limit caps the result.
  // A clock set back before that collection brings nothing back until it passes it again.
  const double last = app_.playerInfo.num("recoveryTime");
  const double elapsed = std::max(0.0, static_cast<double>(app_.rt.now()) - last);
  potionNum = std::clamp(potionNum + std::floor(elapsed / recoveryTime), 0.0, potionLimit);
  storeStock();
  loadCache();
  dispatchEvent({kInitFinishEvent, {{"potionNum", potionNum}}});
}

void charge_model::reload() {
  const auto& info = app_.playerInfo;
  if (const double limit = info.num("potionLimit", -1); limit >= 0) potionLimit = limit;
  // No stock saved yet: a new player finds a full field.
  potionNum = std::clamp(info.num("potion", potionLimit), 0.0, potionLimit);
}

void charge_model::startTimer() {
  if (event_.connected()) return;
  timer = true;
  event_ = app_.rt.timers.performWithDelay(
      kTickMs, [this](const platform::Timers::Fired& fired) { tick(fired.count); }, 0);
}

void charge_model::stopTimer() {
  event_.disconnect();
  timer = false;
}

void charge_model::tick(int count) {
  if (potionNum >= potionLimit) {
    stopTimer();
    return;
  }
  // One icon each time the timer's life passes another whole recovery time.
  if (std::floor(count / recoveryTime) == std::floor((count - 1) / recoveryTime)) return;
  potionNum += 1;
  storeStock();
  dispatchEvent({kStartTimerListenerFinishEvent, {{"potionNum", potionNum}}});
}

double charge_model::getRecoverTime() const { return std::max(0.0, potionLimit - potionNum) * recoveryTime; }

void charge_model::fullCharge() {
  potionNum = potionLimit;
  storeStock();
  dispatchEvent({kFullChargeFinishEvent, {{"potionNum", potionNum}}});
}

void charge_model::catchUp(double awaySeconds) {
  if (!(awaySeconds > 0)) return;
  // The configured pace, rounded up, whatever the server set for the timer.
  const double n =
      std::min(std::ceil(awaySeconds / app_.config.recovery_time), std::max(0.0, potionLimit - potionNum));
  if (n <= 0) return;
  potionNum += n;
  storeStock();
  for (double i = 0; i < n; ++i) dispatchEvent({kStartTimerListenerFinishEvent, {{"potionNum", potionNum}}});
}

void charge_model::storeStock() { app_.playerInfo.set("potion", storedNumber(potionNum)); }

json charge_model::loadCache() {
  json list = decodeOutside(app_.lib.readText(kFile).value_or(""));
  data = json::array();
  if (!list.is_array()) return nullptr;
  for (json& entry : list)
    if (isEntry(entry)) data.push_back(std::move(entry));
  if (data.size() != list.size()) dprint(app_.print, "charge_model: malformed cache entries left out");
  if (data.empty()) return nullptr;
  return data;
}

json charge_model::saveCache(const json& list) {
  // The list in memory always matches the field, even when the file keeps its last entries.
  data = list.is_array() ? list : json::array();
  writeCache();
  return data.empty() ? json() : data;
}

void charge_model::addCache(const json& entry) {
  data.push_back(entry);
  writeCache();
}

void charge_model::removeCache(const std::string& key) {
  auto it = std::find_if(data.begin(), data.end(),
                         [&](const json& e) { return e.is_object() && e.value("key", json()) == key; });
  if (it == data.end()) return;
  data.erase(it);
  writeCache();
}

int charge_model::writeCache() const {
  // An emptied field is not written: the file keeps the last icon for the next visit.
  if (data.empty()) return 0;
  return app_.lib.writeText(kFile, data.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace game
