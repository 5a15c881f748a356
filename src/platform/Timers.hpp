#pragma once
// One-shot and repeating timers on the app clock, fired from the frame step.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using TimerHandle = std::uint64_t;

class Timers {
 public:
  struct Fired {
    int count = 0;  // how many times this timer has fired, this call included
  };
  using Fn = std::function<void(const Fired&)>;

  // Fires `fn` after `delayMs`, `iterations` times (0 or below: for ever). `owner` tags it for
  // cancelling everything one scene or object started.
  TimerHandle performWithDelay(double delayMs, Fn fn, int iterations = 1, std::string owner = {});
  void cancel(TimerHandle handle);
  void cancelOwner(const std::string& owner);
  std::size_t size() const { return timers_.size(); }
  // When the next timer is due (app clock), or nothing when none is waiting.
  std::optional<double> nextDue() const;

  // Called once per frame with the app clock; each due timer fires at most once per frame.
  // Returns whether anything fired.
  bool tick(double nowMs);
  void setNow(double nowMs) { now_ = nowMs; }

 private:
  struct Timer {
    TimerHandle handle;
    double delay;
    double due;
    int remaining;  // <= 0 means for ever
    int fired = 0;
    std::string owner;
    std::function<void(const Fired&)> fn;
    bool cancelled = false;
  };
  Timer* find(TimerHandle h);
  std::vector<Timer> timers_;
  TimerHandle next_ = 1;
  double now_ = 0;
};

}  // namespace platform
