#include "Physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kMinExtent = 1;  // content units; anything thinner makes no solid shape

float degreesOf(const Affine& m) { return std::atan2(m.b, m.a) * 180.f / kPi; }

Point centreOf(const Bounds& b) {
  return b.empty() ? Point{} : Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// By the living object, not its address: a destroyed object's address may come back.
template <class Bodies>
auto findBody(Bodies& bodies, const DisplayObject& obj) {
  return std::find_if(bodies.begin(), bodies.end(), [&](const auto& b) { return b.obj.lock().get() == &obj; });
}

b2Vec2 toWorld(Point p) { return {p.x / Physics::kUnitsPerMetre, p.y / Physics::kUnitsPerMetre}; }

// Moves and turns the object so that its centre lies on the body, whatever group it is in.
void follow(DisplayObject& o, const b2Body& body, bool turn) {
  const Affine parent = o.parent() ? o.parent()->worldTransform() : Affine{};
  if (!parent.invertible()) return;
  if (turn) o.rotation = body.GetAngle() * 180.f / kPi - degreesOf(parent);
  o.x = 0;
  o.y = 0;
  const Point offset = o.localTransform().apply(centreOf(o.localBounds()));
  const b2Vec2 p = body.GetPosition();
  const Point at = parent.inverse().apply({p.x * Physics::kUnitsPerMetre, p.y * Physics::kUnitsPerMetre});
  o.x = at.x - offset.x;
  o.y = at.y - offset.y;
}
}  // namespace

// The pairs of bodies that overlapped when the later one was added: they do not collide until
// they have come apart.
class Physics::Overlaps : public b2ContactFilter {
 public:
  std::vector<std::pair<b2Body*, b2Body*>> pairs;

  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    return !has(a->GetBody(), b->GetBody()) && b2ContactFilter::ShouldCollide(a, b);
  }
  bool has(b2Body* a, b2Body* b) const {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) {
      return (p.first == a && p.second == b) || (p.first == b && p.second == a);
    });
  }
  // Drops the pairs that are apart now; their bodies meet again from the next step on.
  void release() {
    for (auto it = pairs.begin(); it != pairs.end();) {
      if (overlap(*it->first, *it->second)) {
        ++it;
        continue;
      }
      it->first->GetFixtureList()->Refilter();
      it = pairs.erase(it);
    }
  }
  static bool overlap(const b2Body& a, const b2Body& b) {
    const b2Fixture* fa = a.GetFixtureList();
    const b2Fixture* fb = b.GetFixtureList();
    return b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, a.GetTransform(), b.GetTransform());
  }
};

Physics::Physics() : overlaps_(std::make_unique<Overlaps>()) {}
Physics::~Physics() = default;

void Physics::start() {
  if (world_) return;
  world_ = std::make_unique<b2World>(b2Vec2(gx_, gy_));
  world_->SetContactFilter(overlaps_.get());
}

void Physics::stop() {
  bodies_.clear();
  overlaps_->pairs.clear();
  world_.reset();
}

void Physics::forget(b2Body* body) {
  auto& pairs = overlaps_->pairs;
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [body](const auto& p) { return p.first == body || p.second == body; }),
              pairs.end());
  world_->DestroyBody(body);
}

void Physics::setGravity(float gx, float gy) {
  gx_ = gx;
  gy_ = gy;
  if (world_) world_->SetGravity(b2Vec2(gx_, gy_));
}

BodyHandle Physics::addBody(const ObjectPtr& obj, BodyType type, BodyOptions opts) {
  if (!world_ || !obj || obj->removed()) return 0;
  const Affine world = obj->worldTransform();
  const Bounds local = obj->localBounds();
  // The box as it shows: the local extent under the object's (and its groups') scale.
  const float w = local.width() * std::hypot(world.a, world.b);
  const float h = local.height() * std::hypot(world.c, world.d);
  const bool circle = opts.radius > 0;
  if (circle ? opts.radius < kMinExtent / 2 : !(w >= kMinExtent && h >= kMinExtent)) return 0;
  removeBody(*obj);

  b2BodyDef def;
  def.type = type == BodyType::Dynamic ? b2_dynamicBody : b2_staticBody;
  def.position = toWorld(world.apply(centreOf(local)));
  def.angle = degreesOf(world) * kPi / 180.f;
  def.fixedRotation = opts.fixedRotation;
  def.allowSleep = opts.sleeps;
  b2Body* body = world_->CreateBody(&def);

  b2PolygonShape box;
  b2CircleShape round;
  b2FixtureDef fixture;
  if (circle) {
    round.m_radius = opts.radius / kUnitsPerMetre;
    fixture.shape = &round;
  } else {
    box.SetAsBox(w / 2 / kUnitsPerMetre, h / 2 / kUnitsPerMetre);
    fixture.shape = &box;
  }
  // The solver needs non-negative numbers; NaN becomes 0 too.
  fixture.density = std::max(0.f, opts.density);
  fixture.friction = std::max(0.f, opts.friction);
  fixture.restitution = std::max(0.f, opts.bounce);
  // A full bounce keeps its speed in slow contacts too; the library's default treats contacts
  // under 1 m/s as dead, which slowly brings a crowd of bouncing bodies to a halt.
  if (opts.bounce >= 1) fixture.restitutionThreshold = 0;
  body->CreateFixture(&fixture);
  if (opts.passesThroughOverlaps && type == BodyType::Dynamic)
    for (const Body& other : bodies_)
      if (other.body->GetType() == b2_dynamicBody && Overlaps::overlap(*body, *other.body))
        overlaps_->pairs.emplace_back(body, other.body);

  bodies_.push_back({nextHandle_, obj, body});
  return nextHandle_++;
}

void Physics::removeBody(const DisplayObject& obj) {
  if (auto it = findBody(bodies_, obj); it != bodies_.end()) {
    forget(it->body);
    bodies_.erase(it);
  }
}

void Physics::applyForce(const DisplayObject& obj, float fx, float fy) {
  if (auto it = findBody(bodies_, obj); it != bodies_.end()) it->body->ApplyForceToCenter(b2Vec2(fx, fy), true);
}

void Physics::applyTorque(const DisplayObject& obj, float torque) {
  if (auto it = findBody(bodies_, obj); it != bodies_.end()) it->body->ApplyTorque(torque, true);
}

float Physics::angularVelocity(const DisplayObject& obj) const {
  auto it = findBody(bodies_, obj);
  return it == bodies_.end() ? 0.f : it->body->GetAngularVelocity() * 180.f / kPi;
}

BodyHandle Physics::bodyOf(const DisplayObject& obj) const {
  auto it = findBody(bodies_, obj);
  return it == bodies_.end() ? 0 : it->handle;
}

bool Physics::step() {
  if (!world_) return false;
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    auto obj = it->obj.lock();
    if (obj && !obj->removed()) {
      ++it;
      continue;
    }
    forget(it->body);
    it = bodies_.erase(it);
  }
  overlaps_->release();
  if (!awake()) return false;
  world_->Step(kTimeStep, kVelocityIterations, kPositionIterations);
  for (const Body& b : bodies_)
    if (b.body->GetType() == b2_dynamicBody)
      if (auto obj = b.obj.lock()) follow(*obj, *b.body, !b.body->IsFixedRotation());
  return true;
}

bool Physics::awake() const {
  return std::any_of(bodies_.begin(), bodies_.end(), [](const Body& b) {
    return b.body->GetType() == b2_dynamicBody && b.body->IsAwake();
  });
}

}  // namespace platform
