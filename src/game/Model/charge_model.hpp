#pragma once
// The tap game's charge icons: the limit and stock (kept in the player record), their recovery
// over time, and the icons on the field, kept in "charge_data.txt" between visits.
#include <nlohmann/json.hpp>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"

namespace game {

struct App;

class charge_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kFullChargeFinishEvent = "charge_model-fullCharge-finish";
  static constexpr const char* kInitFinishEvent = "charge_model-init-finish";
  static constexpr const char* kStartTimerListenerFinishEvent = "charge_model-startTimerListener-finish";

  static constexpr const char* kFile = "charge_data.txt";
  static constexpr double kTickMs = 1000;

  explicit charge_model(App& app);

  double potionLimit = 20;
  double potionNum = 0;
  // Seconds per recovered icon.
  double recoveryTime = 8;
  // A recovery timer is running.
  bool timer = false;
  // The field cache: one {key, value} entry per icon on the field, in placing order.
  json data = json::array();

  // On entering the tap game: recovery time, limit and stock, the catch-up for the time since
  // the last collection, the field cache; then "charge_model-init-finish".
  void init();
  void reload();
  void startTimer();
  void stopTimer();
  // Seconds until the field is full.
  double getRecoverTime() const;
  void fullCharge();
  // The cached list, or null when there is none.
  json loadCache();
  // Takes `list` as the cache and writes it; null (and nothing written) for an empty list.
  json saveCache(const json& list);
  void addCache(const json& entry);
  // Removes the entry of the icon with that key; an unknown key changes nothing.
  void removeCache(const std::string& key);
  // Back from the background after `awaySeconds`: one icon per started recovery period of the
  // configured pace, up to the limit, one event per icon.
  void catchUp(double awaySeconds);

 private:
  void tick(int count);
  void storeStock();
  int writeCache() const;
  App& app_;
  platform::Connection event_;
};

}  // namespace game
