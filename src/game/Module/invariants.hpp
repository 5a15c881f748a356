#pragma once
// What must hold at any moment of play, checked between a random player's actions: the records
// the game saved decode, the counters are finite and not negative, a scene of the game shows, and no
// loading modal outlasts the request layer's give-up.
#include <map>
#include <string>
#include <vector>

#include "Module/network.hpp"
#include "platform/Connection.hpp"

namespace game {

struct App;

class Invariants {
 public:
  // The longest the loading modal may stand with no answer in flight, no alert open and no answer
  // delivered (so within one request's attempts): the request layer's waits before its give-up (nine after faulty answers, the transport
  // failures' budget) and one attempt's time-out of slack for the frames between two requests.
  // Time with an answer in flight is bounded by the layer's own time-out, and not counted.
  static constexpr double kModalMostMs =
      (network::kStatusFailures - 1) * network::kStatusRetryMs[0] + TransportBackoff::kBudgetMs + network::kTimeoutMs;

  // Follows the loading modal frame by frame from now on, and notes the records already damaged.
  explicit Invariants(App& app);
  // The longest the start may stand with nothing asked of the network and no alert open: it
  // always waits for something (the server's answers, its pictures, the player's answer).
  static constexpr double kStartIdleMostMs = kModalMostMs;
  // One line for each invariant that does not hold.
  std::vector<std::string> failures() const;
  // The popups of the game showing over its scene (the review prompt, the candy recovery popup,
  // the remote popup), by name, for a random run's account of where it went.
  std::vector<std::string> places() const;

 private:
  // The records in the documents folder that do not decode, by name, with their text.
  std::map<std::string, std::string> undecodableRecords() const;

  App& app_;
  std::map<std::string, std::string> damagedAtStart_;
  double lastFrame_ = -1;    // app clock of the frame before
  double modalWaitMs_ = 0;   // behind the modal with no answer in flight, since the last answer or alert
  std::uint64_t deliveredSeen_ = 0;  // the request layer's answers delivered, as last seen
  double modalMostMs_ = 0;  // the longest it stayed so far, unreported
  double startIdleMs_ = 0;  // at the start with nothing asked of the network and no alert open
  double startMostMs_ = 0;
  platform::Connection frames_;
};

}  // namespace game
