#include "Transitions.hpp"

#include <algorithm>
#include <array>

namespace platform {

namespace {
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

TransitionHandle Transitions::add(const ObjectPtr& obj, Tween tween, bool reversed) {
  if (!obj) return 0;
  Running r;
  r.handle = next_++;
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
  running_.push_back(std::move(r));
  return running_.back().handle;
}

TransitionHandle Transitions::to(const ObjectPtr& obj, Tween tween) { return add(obj, std::move(tween), false); }
TransitionHandle Transitions::from(const ObjectPtr& obj, Tween tween) { return add(obj, std::move(tween), true); }

void Transitions::cancel(TransitionHandle handle) {
  for (auto& r : running_)
    if (r.handle == handle) r.cancelled = true;
}

void Transitions::cancelTag(const std::string& tag) {
  for (auto& r : running_)
    if (r.tween.tag == tag) r.cancelled = true;
}

void Transitions::cancelObject(const DisplayObject* obj) {
  for (auto& r : running_)
    if (r.raw == obj) r.cancelled = true;
}

bool Transitions::tick(double nowMs) {
  now_ = nowMs;
  const std::size_t count = running_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Running& r = running_[i];
    if (r.cancelled) continue;
    ObjectPtr obj = r.obj.lock();
    if (!obj || obj->removed()) {
      r.cancelled = true;
      continue;
    }
    const double elapsed = nowMs - r.start - r.tween.delay;
    if (elapsed < 0) continue;
    if (!r.begun) {
      r.begun = true;
      r.from.clear();
      for (auto f : r.fields) r.from.push_back((*obj).*f);
    }
    const float t = r.tween.time <= 0 ? 1.f : static_cast<float>(std::min(1.0, elapsed / r.tween.time));
    const float e = t >= 1.f ? 1.f : r.tween.easing(t);
    for (std::size_t k = 0; k < r.fields.size(); ++k) (*obj).*r.fields[k] = r.from[k] + (r.to[k] - r.from[k]) * e;
    if (t >= 1.f) {
      r.cancelled = true;
      if (r.tween.onComplete) {
        auto done = r.tween.onComplete;  // the vector may reallocate inside the callback
        done(*obj);
      }
    }
  }
  std::erase_if(running_, [](const Running& r) { return r.cancelled; });
  return !running_.empty();
}

}  // namespace platform
