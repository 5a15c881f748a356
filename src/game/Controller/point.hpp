#pragma once
// A counter kept in the player record under a key; the game's one instance is the charm points.
// Every change is saved through the record and announced as KEY-update-finish or, when a
// limited counter reaches its limit, KEY-over-finish.
#include <string>

#include "Module/object.hpp"

namespace game {

class playerInfo;

class point : public EventObject {
 public:
  // The events it sends follow the counter's key: KEY + one of these.
  static constexpr const char* kUpdateFinishSuffix = "-update-finish";
  static constexpr const char* kOverFinishSuffix = "-over-finish";

  point(playerInfo& record, std::string key, double step = 100)
      : count(step), record_(record), key_(std::move(key)) {}
  // Reads the value from the record (a record without one gets `limit`).
  void init();
  double get() const { return point_; }
  // Adds an amount (a number or numeric text); the new value, or `limit` when a limited counter
  // reached it. A missing amount is a programming error.
  double increment(const json& amount);
  // Subtracts; the new value, or -1 when it would go below 0 (the value is then 0).
  double decrement(const json& amount);
  // Adds `count` times the record's `iab_exp`.
  double autoIncrement();
  void fever() { count *= 2; }
  // Back to 0, with a new step and limit when given.
  void reset(const json& newCount = nullptr, const json& newLimit = nullptr);
  void save();
  void load() { init(); }

  double limit = 100;
  bool is_limited = false;
  double count;  // the step of autoIncrement

 private:
  double add(double amount);
  void announce(const char* what);
  playerInfo& record_;
  std::string key_;
  double point_ = 0;
  bool set_ = false;
};

}  // namespace game
