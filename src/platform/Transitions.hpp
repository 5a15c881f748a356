#pragma once
// Tweens of position, scale, rotation and alpha. They hold their object weakly and stop
// silently once it is gone or removed from the tree.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Connection.hpp"
#include "Display.hpp"
#include "Easing.hpp"

namespace platform {

struct Tween {
  std::optional<float> x, y, xScale, yScale, rotation, alpha;
  double time = 500;  // ms
  double delay = 0;   // ms
  // When above 0, the values move only every `stepMs` from the start (and at the end), so that
  // between steps nothing changes and the screen sleeps; 0 moves them every frame.
  double stepMs = 0;
  easing::Fn easing = easing::linear;
  std::function<void(DisplayObject&)> onComplete;
};

class Transitions {
 public:
  // Runs while the connection lasts; finishing, or its object going, ends the connection.
  // Nothing runs (an empty connection) for no object.
  Connection to(const ObjectPtr& obj, Tween tween);
  // Starts at the given values and moves to the object's current ones.
  Connection from(const ObjectPtr& obj, Tween tween);
  // Ends every tween of `obj` where it stands.
  void cancelObject(const DisplayObject* obj);
  // How many tweens are still running.
  std::size_t size() const;
  // When (app clock) a running tween next changes its object: at once for one that moves every
  // frame, else its next step; nothing when none runs.
  std::optional<double> nextChange() const;

  // Advances every tween to the app clock; returns whether any is running.
  bool tick(double nowMs);
  void setNow(double nowMs) { now_ = nowMs; }

 private:
  struct Running {
    std::shared_ptr<ConnectionSlot> slot;  // inactive once cancelled or done
    WeakObject obj;
    const DisplayObject* raw = nullptr;
    Tween tween;
    double start = 0;
    bool begun = false;
    std::vector<float> from;
    std::vector<float> to;
    std::vector<float DisplayObject::*> fields;
  };
  Connection add(const ObjectPtr& obj, Tween tween, bool reversed);
  std::vector<Running> running_;
  double now_ = 0;
};

}  // namespace platform
