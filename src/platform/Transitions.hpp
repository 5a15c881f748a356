#pragma once
// Tweens of position, scale, rotation and alpha. They hold their object weakly and stop
// silently once it is gone or removed from the tree.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Display.hpp"
#include "Easing.hpp"

namespace platform {

using TransitionHandle = std::uint64_t;

struct Tween {
  std::optional<float> x, y, xScale, yScale, rotation, alpha;
  double time = 500;  // ms
  double delay = 0;   // ms
  easing::Fn easing = easing::linear;
  std::function<void(DisplayObject&)> onComplete;
  std::string tag;
};

class Transitions {
 public:
  TransitionHandle to(const ObjectPtr& obj, Tween tween);
  // Starts at the given values and moves to the object's current ones.
  TransitionHandle from(const ObjectPtr& obj, Tween tween);
  void cancel(TransitionHandle handle);
  void cancelTag(const std::string& tag);
  void cancelObject(const DisplayObject* obj);
  std::size_t size() const { return running_.size(); }

  // Advances every tween to the app clock; returns whether any is running.
  bool tick(double nowMs);
  void setNow(double nowMs) { now_ = nowMs; }

 private:
  struct Running {
    TransitionHandle handle = 0;
    WeakObject obj;
    const DisplayObject* raw = nullptr;
    Tween tween;
    double start = 0;
    bool begun = false;
    std::vector<float> from;
    std::vector<float> to;
    std::vector<float DisplayObject::*> fields;
    bool cancelled = false;
  };
  TransitionHandle add(const ObjectPtr& obj, Tween tween, bool reversed);
  std::vector<Running> running_;
  TransitionHandle next_ = 1;
  double now_ = 0;
};

}  // namespace platform
