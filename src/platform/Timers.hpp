#pragma once
// One-shot and repeating timers on the app clock, fired from the frame step.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Connection.hpp"

namespace platform {

class Timers {
 public:
  struct Fired {
    int count = 0;  // how many times this timer has fired, this call included
  };
  using Fn = std::function<void(const Fired&)>;

  // Fires `fn` after `delayMs`, `iterations` times (0 or below: for ever), while the connection
  // lasts; the last firing ends the connection.
  Connection performWithDelay(double delayMs, Fn fn, int iterations = 1);
  // How many timers are still waiting.
  std::size_t size() const;
  // When the next timer is due (app clock), or nothing when none is waiting.
  std::optional<double> nextDue() const;

  // Called once per frame with the app clock; each due timer fires at most once per frame.
  // Returns whether anything fired.
  bool tick(double nowMs);
  void setNow(double nowMs) { now_ = nowMs; }

 private:
  struct Timer {
    std::shared_ptr<ConnectionSlot> slot;  // inactive once cancelled or done
    double delay;
    double due;
    int remaining;  // <= 0 means for ever
    int fired = 0;
    Fn fn;
  };
  std::vector<Timer> timers_;
  double now_ = 0;
};

}  // namespace platform
