/*
 * Moves numeric properties of display objects towards target values over time. add turns a Tween
 * into a running entry with matching lists of fields and targets, and tick interpolates each entry
 * until its time is up. nextChange tells when a tick will next have an effect, using the same
 * delay and step arithmetic as tick. Cancelling or finishing marks the shared slot inactive, and
 * the next tick erases the entry.
 */
#include "Transitions.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {
// Pairs a property with the Tween option that sets its target, so one loop in add serves them all.
struct Field {
  float DisplayObject::*member;
  std::optional<float> Tween::*target;
};
constexpr std::array<Field, 6> kFields{{
    {&DisplayObject::x, &Tween::x},
    {&DisplayObject::y, &Tween::y},
    {&DisplayObject::xScale, &Tween::xScale},
    {&DisplayObject::yScale, &Tween::yScale},
    {&DisplayObject::rotation, &Tween::rotation},
    {&DisplayObject::alpha, &Tween::alpha},
}};
}  // namespace

Connection Transitions::add(const ObjectPtr& obj, Tween tween, bool reversed) {
  if (!obj) return {};
  Running r;
  r.slot = std::make_shared<ConnectionSlot>();
  r.obj = obj;
  r.raw = obj.get();
  r.tween = std::move(tween);
  r.start = now_;
  for (const Field& f : kFields) {
    if (!(r.tween.*f.target)) continue;
    r.fields.push_back(f.member);
    r.to.push_back(*(r.tween.*f.target));
  }
  if (reversed) {
    // `from` tweens jump to the given values at once and run back to the current ones.
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
      const float current = (*obj).*r.fields[i];
      (*obj).*r.fields[i] = r.to[i];
      r.to[i] = current;
    }
  }
  Connection c(r.slot);
  running_.push_back(std::move(r));
  return c;
}

Connection Transitions::to(const ObjectPtr& obj, Tween tween) { return add(obj, std::move(tween), false); }
Connection Transitions::from(const ObjectPtr& obj, Tween tween) { return add(obj, std::move(tween), true); }

void Transitions::cancelObject(const DisplayObject* obj) {
  for (auto& r : running_)
    if (r.raw == obj) r.slot->active = false;
}

std::size_t Transitions::size() const {
  std::size_t n = 0;
  for (const auto& r : running_) n += r.slot->active ? 1 : 0;
  return n;
}

std::optional<double> Transitions::nextChange() const {
  std::optional<double> next;
  for (const auto& r : running_) {
    if (!r.slot->active) continue;
    // Nothing moves before the delay has passed, and a stepped tween's first step keeps the
    // values it starts from.
    const double begin = r.start + r.tween.delay;
    // Once begun, an unstepped tween is due at once. A stepped one waits for its next step: begun
    // at 1000 with steps of 100 and a time of 250, at 1130 it answers 1200, and at 1210 it answers
    // 1250, the end, rather than 1300.
    double at = r.begun ? now_ : begin;
    if (r.tween.stepMs > 0) {
      const double steps = r.begun ? std::floor((now_ - begin) / r.tween.stepMs) + 1 : 1;
      at = std::min(begin + steps * r.tween.stepMs, begin + r.tween.time);
    }
    if (!next || at < *next) next = at;
  }
  return next;
}

bool Transitions::tick(double nowMs) {
  now_ = nowMs;
  const std::size_t count = running_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Running& r = running_[i];
    if (!r.slot->active) continue;
    ObjectPtr obj = r.obj.lock();
    if (!obj || obj->removed()) {
      r.slot->active = false;
      continue;
    }
    double elapsed = nowMs - r.start - r.tween.delay;
    if (elapsed < 0) continue;
    // Rounds down to the last whole step, so 130 ms with steps of 100 counts as 100. Past the full
    // time there is no rounding, and the end value is reached exactly.
    if (r.tween.stepMs > 0 && elapsed < r.tween.time) elapsed = std::floor(elapsed / r.tween.stepMs) * r.tween.stepMs;
    // Start values are read at the first tick after the delay, not in add, so changes made to the
    // object while it waits are taken into account.
    if (!r.begun) {
      r.begun = true;
      r.from.clear();
      for (auto f : r.fields) r.from.push_back((*obj).*f);
    }
    // A time of 0 or less finishes at the first tick and avoids dividing by zero.
    const float t = r.tween.time <= 0 ? 1.f : static_cast<float>(std::min(1.0, elapsed / r.tween.time));
    const float e = t >= 1.f ? 1.f : r.tween.easing(t);
    for (std::size_t k = 0; k < r.fields.size(); ++k) (*obj).*r.fields[k] = r.from[k] + (r.to[k] - r.from[k]) * e;
    if (t >= 1.f) {
      // Ended before the callback runs, so size no longer counts this tween there.
      r.slot->active = false;
      if (r.tween.onComplete) {
        auto done = r.tween.onComplete;  // the vector may reallocate inside the callback
        done(*obj);
      }
    }
  }
  std::erase_if(running_, [](const Running& r) { return !r.slot->active; });
  return !running_.empty();
}

}  // namespace platform
