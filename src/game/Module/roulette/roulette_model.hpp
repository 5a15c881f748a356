#pragma once
// The bonus roulette's prizes: the twelve sectors of the wheel in order, the sector a wheel's
// rotation leaves under the pointer, and the paying out of a prize (candies, charm points, a
// rose through the item ledger, the rarity bonus), each told at once in an alert.
#include <nlohmann/json.hpp>

#include "Module/object.hpp"

namespace game {

struct App;

class roulette_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kGetEvent = "roulette_model-get";

  // What a prize's `key` pays.
  enum Key { kCandy = 1, kCharm = 2, kRose = 3, kRarity = 4 };
  static constexpr int kSectors = 12;
  static constexpr double kSectorDegrees = 360.0 / kSectors;

  explicit roulette_model(App& app) : app_(app) {}

  // The prize rows { key, value } in wheel order: sector i covers the wheel angles from
  // 30 × (i − 1) up to 30 × i degrees.
  static const json& prizes();
  // The sector (1–12) for a rotation in degrees: the whole part of |rotation| mod 360, in
  // steps of 30. A rotation that is not finite counts as 0.
  static int sector(double rotation);

  // The prize for a wheel rotation; dispatches "roulette_model-get" with `data` = the row.
  json get(double rotation);
  // Pays a prize out by its key; a `value` that is not a number pays the key's usual amount
  // (1 candy, 5 charm points, a rarity bonus of 3). A rose is asked of the server, journaled
  // until it answers, as "roulette-" + the local time. An unknown key pays nothing.
  void publish(const json& prize);

 private:
  void told(const std::string& message);
  App& app_;
};

}  // namespace game
