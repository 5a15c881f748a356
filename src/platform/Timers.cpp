#include "Timers.hpp"

#include <algorithm>

namespace platform {

TimerHandle Timers::performWithDelay(double delayMs, Fn fn, int iterations, std::string owner) {
  const TimerHandle h = next_++;
  timers_.push_back(Timer{h, std::max(0.0, delayMs), now_ + std::max(0.0, delayMs), iterations, 0, std::move(owner),
                          std::move(fn)});
  return h;
}

Timers::Timer* Timers::find(TimerHandle h) {
  for (auto& t : timers_)
    if (t.handle == h && !t.cancelled) return &t;
  return nullptr;
}

void Timers::cancel(TimerHandle handle) {
  if (Timer* t = find(handle)) t->cancelled = true;
}

void Timers::cancelOwner(const std::string& owner) {
  for (auto& t : timers_)
    if (t.owner == owner) t.cancelled = true;
}

std::optional<double> Timers::nextDue() const {
  std::optional<double> due;
  for (const auto& t : timers_)
    if (!t.cancelled && (!due || t.due < *due)) due = t.due;
  return due;
}

bool Timers::tick(double nowMs) {
  now_ = nowMs;
  bool any = false;
  // Timers added while firing wait for the next frame; the list may grow during the loop.
  const std::size_t count = timers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (timers_[i].cancelled || timers_[i].due > nowMs) continue;
    Timer& t = timers_[i];
    t.fired++;
    const bool last = t.remaining > 0 && t.fired >= t.remaining;
    if (last) t.cancelled = true;
    t.due += std::max(t.delay, 1.0);
    if (t.due <= nowMs) t.due = nowMs + std::max(t.delay, 1.0);
    auto fn = t.fn;  // the vector may reallocate inside the callback
    const Fired info{t.fired};
    fn(info);
    any = true;
  }
  std::erase_if(timers_, [](const Timer& t) { return t.cancelled; });
  return any;
}

}  // namespace platform
