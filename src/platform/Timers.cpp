/*
 * Keeps a list of timers and fires the due ones from tick, which also sets the clock that new
 * delays count from. A cancelled or finished timer only has its slot marked inactive; the entry
 * goes after the loop, so indexes stay valid while callbacks run.
 */
#include "Timers.hpp"

#include <algorithm>

namespace platform {

Connection Timers::performWithDelay(double delayMs, Fn fn, int iterations) {
  auto slot = std::make_shared<ConnectionSlot>();
  const double delay = std::max(0.0, delayMs);
  timers_.push_back(Timer{slot, delay, now_ + delay, iterations, 0, std::move(fn)});
  return Connection(slot);
}

std::size_t Timers::size() const {
  std::size_t n = 0;
  for (const auto& t : timers_) n += t.slot->active ? 1 : 0;
  return n;
}

std::optional<double> Timers::nextDue() const {
  std::optional<double> due;
  for (const auto& t : timers_)
    if (t.slot->active && (!due || t.due < *due)) due = t.due;
  return due;
}

bool Timers::tick(double nowMs) {
  now_ = nowMs;
  bool any = false;
  // Timers added while firing wait for the next frame; the list may grow during the loop.
  const std::size_t count = timers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!timers_[i].slot->active || timers_[i].due > nowMs) continue;
    Timer& t = timers_[i];
    t.fired++;
    if (t.remaining > 0 && t.fired >= t.remaining) t.slot->active = false;
    // Steps from the due time, not from now, to keep the rhythm. After a long frame missed firings
    // are dropped: delay 100, due 100, tick at 350 gives 200, then 450.
    t.due += std::max(t.delay, 1.0);
    if (t.due <= nowMs) t.due = nowMs + std::max(t.delay, 1.0);
    auto fn = t.fn;  // the vector may reallocate inside the callback
    const Fired info{t.fired};
    fn(info);
    any = true;
  }
  std::erase_if(timers_, [](const Timer& t) { return !t.slot->active; });
  return any;
}

}  // namespace platform
