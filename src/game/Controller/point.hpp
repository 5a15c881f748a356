#pragma once
// A counter kept in the player record under a key; the game's one instance is the charm points.
#include <string>

#include "Module/object.hpp"

namespace game {

class playerInfo;

class point : public EventObject {
 public:
  point(playerInfo& record, std::string key) : record_(record), key_(std::move(key)) {}
  // Reads the value from the record (a record without one gets `limit`).
  void init();
  double get() const { return point_; }
  double limit = 100;
  bool is_limited = false;

 private:
  playerInfo& record_;
  std::string key_;
  double point_ = 0;
};

}  // namespace game
