#pragma once
// 2D rigid-body physics for display objects. The world is laid over content coordinates (x to
// the right, y down, angles clockwise on screen) at a fixed scale of kUnitsPerMetre content units
// per metre; masses are in kg, forces in kg·m/s², gravity in m/s². The runtime steps it once per
// frame, and after each step every moving body sets its object's position and rotation. Bodies
// are kept here, by object, so display objects know nothing of physics.
#include <cstddef>
#include <memory>
#include <vector>

#include "Display.hpp"

class b2World;
class b2Body;

namespace platform {

enum class BodyType { Static, Dynamic };

struct BodyOptions {
  float density = 1;      // kg/m²
  float friction = 0.3f;
  float bounce = 0.2f;    // restitution: 0 stops dead, 1 keeps all its speed
  float radius = 0;       // above 0: a circle of this radius (content units) instead of the box
  bool fixedRotation = false;
  bool sleeps = true;     // false: never put to rest, for bodies meant to drift for ever
  // Passes through the dynamic bodies it overlaps when added until each of them is apart from it,
  // so that a crowd placed on one spot spreads by its own motion instead of being forced apart,
  // which can jam overlapping bodies against walls for good.
  bool passesThroughOverlaps = false;
};

// Names one body for as long as it lives; 0 is no body. Handles are never reused.
using BodyHandle = int;

class Physics {
 public:
  // 30 content units make a metre: a 110-unit picture is a body of 3.7 m, at a scale where the
  // solver's tolerances (millimetres to metres) fit what the screen shows.
  static constexpr float kUnitsPerMetre = 30;
  static constexpr float kTimeStep = 1.f / 60;  // one step per runtime frame
  static constexpr int kVelocityIterations = 8;
  static constexpr int kPositionIterations = 3;

  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Makes the world (nothing when it runs already); stopping destroys it with all its bodies.
  void start();
  void stop();
  bool running() const { return world_ != nullptr; }
  // In m/s², y down; kept across stop and start.
  void setGravity(float gx, float gy);

  // A body at the object's centre in content coordinates, shaped as the object's box on screen
  // (or a circle of `radius`) and turned as the object is. Adding an object again replaces its
  // body. Gives 0 when the world is not running, or the object is removed or has no extent.
  BodyHandle addBody(const ObjectPtr& obj, BodyType type, BodyOptions opts = {});
  // Safe at any time, also for an object without a body.
  void removeBody(const DisplayObject& obj);
  // A force at the body's centre for the next step (kg·m/s², y down); wakes the body.
  void applyForce(const DisplayObject& obj, float fx, float fy);
  // A torque for the next step (kg·m²/s², positive turns clockwise on screen); wakes the body.
  // Bodies have no damping, so one torque leaves a body turning at what it gave until another
  // one changes that.
  void applyTorque(const DisplayObject& obj, float torque);
  // Degrees per second, clockwise on screen; 0 for an object without a body.
  float angularVelocity(const DisplayObject& obj) const;
  BodyHandle bodyOf(const DisplayObject& obj) const;
  std::size_t size() const { return bodies_.size(); }

  // One step of the world, by the runtime: bodies whose objects have been removed or destroyed go
  // first, then the moving objects follow their bodies. Returns whether anything moved.
  bool step();
  // Whether a dynamic body is awake, so the next step moves something.
  bool awake() const;

 private:
  struct Body {
    BodyHandle handle;
    WeakObject obj;
    b2Body* body;
  };
  class Overlaps;
  void forget(b2Body* body);
  float gx_ = 0, gy_ = 9.8f;
  std::unique_ptr<Overlaps> overlaps_;  // declared before the world, which refers to it
  std::unique_ptr<b2World> world_;
  std::vector<Body> bodies_;
  BodyHandle nextHandle_ = 1;
};

}  // namespace platform
