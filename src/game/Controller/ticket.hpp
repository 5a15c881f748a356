#pragma once
// The candies that pay for a reading: up to 5 ready ones (`ticket`), a reserve without a
// ceiling (`sub_ticket`) and the day of the last daily refill (`ticket_date`), all kept in the
// player record.
#include <cstdint>

#include "Module/object.hpp"

namespace game {

class playerInfo;

class ticket {
 public:
  static constexpr int kReady = 5;
  explicit ticket(playerInfo& record) : record_(record) {}

  // One ready candy is used, when there is one.
  void consume();
  // Adds to the reserve; amounts that are not positive numbers change nothing.
  void add_sub(const json& amount);
  // Moves up to `amount` candies from the reserve to the ready ones, never above 5.
  void charge(const json& amount);
  // The daily refill: on a day after the last one the ready candies become exactly 5.
  // 0 when it refilled, -1 otherwise. `epochSeconds` is now.
  int check(std::int64_t epochSeconds);

 private:
  double field(const char* key) const;
  playerInfo& record_;
};

// The local date of a moment as the number YYYYMMDD.
int localDateNumber(std::int64_t epochSeconds);

}  // namespace game
