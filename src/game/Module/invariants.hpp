#pragma once
// What must hold at any moment of play, checked between a random player's actions: the records
// the game saved decode, the counters are finite and not negative, a scene of the game shows, and no
// loading modal outlasts the request layer's give-up.
#include <map>
#include <string>
#include <vector>

#include "platform/Connection.hpp"

namespace game {

struct App;

class Invariants {
 public:
  // The longest a request may keep the loading modal up before its give-up alert: nine waits
  // after faulty answers and one attempt's time-out.
  static constexpr double kModalMostMs = 9 * 6000 + 30000;

  // Follows the loading modal frame by frame from now on, and notes the records already damaged.
  explicit Invariants(App& app);
  // One line for each invariant that does not hold.
  std::vector<std::string> failures() const;

 private:
  // The records in the documents folder that do not decode, by name, with their text.
  std::map<std::string, std::string> undecodableRecords() const;

  App& app_;
  std::map<std::string, std::string> damagedAtStart_;
  double modalSince_ = -1;  // app clock when the modal came up with no alert open; -1 when none
  double modalMostMs_ = 0;  // the longest it stayed so far, unreported
  platform::Connection frames_;
};

}  // namespace game
