#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

namespace {
Point centre(const DisplayObject& o) {
  const Bounds b = o.contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}
}  // namespace

// A world without gravity, as the tap game has it.
struct PhysicsTest : RuntimeFixture {
  PhysicsTest() {
    rt.physics.setGravity(0, 0);
    rt.physics.start();
  }
  // A field of 640 × 960 closed by invisible static walls 20 units thick.
  void walls() {
    const struct {
      float left, top, w, h;
    } sides[] = {{-20, -20, 680, 20}, {-20, 960, 680, 20}, {-20, 0, 20, 960}, {640, 0, 20, 960}};
    for (const auto& s : sides) {
      auto wall = rt.display.newRect(nullptr, s.left, s.top, s.w, s.h);
      wall->isVisible = false;
      ASSERT_NE(rt.physics.addBody(wall, BodyType::Static), 0);
    }
  }
  std::shared_ptr<Rect> picture(float left, float top, BodyOptions opts = {}) {
    auto r = rt.display.newRect(nullptr, left, top, 110, 110);
    EXPECT_NE(rt.physics.addBody(r, BodyType::Dynamic, opts), 0);
    return r;
  }
  Connections held;  // what a test case started
};

// The object sits on its body wherever its reference point and group are, and one push of the
// game's size makes the gentle drift it expects.
TEST_F(PhysicsTest, AnObjectFollowsItsBodyAndOnePushMakesAGentleDrift) {
  const struct {
    const char* what;
    float groupX, groupY;
    ReferencePoint reference;
    float rotation, radius;
  } cases[] = {
      {"box on the stage", 0, 0, ReferencePoint::Center, 0, 0},
      {"corner-placed box in a moved group", 100, 40, ReferencePoint::TopLeft, 0, 0},
      {"turned box", 0, 0, ReferencePoint::Center, 30, 0},
      {"circle", 0, 0, ReferencePoint::Center, 0, 55},
  };
  for (const auto& c : cases) {
    auto group = rt.display.newGroup();
    group->x = c.groupX;
    group->y = c.groupY;
    auto obj = rt.display.newRect(group.get(), 200, 300, 110, 110);
    obj->setReferencePoint(c.reference);
    obj->rotation = c.rotation;
    const Point start = centre(*obj);
    BodyOptions opts;
    opts.radius = c.radius;
    ASSERT_NE(rt.physics.addBody(obj, BodyType::Dynamic, opts), 0) << c.what;
    clock.advance(200);
    EXPECT_NEAR(centre(*obj).x, start.x, 0.01) << c.what;
    EXPECT_NEAR(centre(*obj).y, start.y, 0.01) << c.what;
    EXPECT_NEAR(obj->rotation, c.rotation, 0.01) << c.what;

    rt.physics.applyForce(*obj, 6000, -6000);
    clock.frame();
    const Point a = centre(*obj);
    clock.advance(1000);
    const Point b = centre(*obj);
    clock.advance(1000);
    const Point d = centre(*obj);
    EXPECT_GT(b.x - a.x, 100) << c.what;
    EXPECT_LT(b.x - a.x, 300) << c.what;
    EXPECT_NEAR(b.y - a.y, -(b.x - a.x), 0.5) << c.what;
    EXPECT_NEAR(d.x - b.x, b.x - a.x, 0.5) << c.what << ": the push acts once";
    group->removeSelf();
    clock.frame();
  }
  EXPECT_EQ(rt.physics.size(), 0u);
}

TEST_F(PhysicsTest, FullBounceInsideInvisibleWallsStaysInsideAndKeepsMoving) {
  walls();
  BodyOptions elastic;
  elastic.bounce = 1;
  elastic.friction = 0;
  BodyOptions round = elastic;
  round.radius = 40;
  const std::shared_ptr<Rect> pictures[] = {picture(100, 100, elastic), picture(400, 600, elastic),
                                            picture(300, 300, round)};
  const float pushes[][2] = {{6000, 4500}, {-6000, -6000}, {3000, -6000}};
  for (std::size_t i = 0; i < std::size(pictures); ++i)
    rt.physics.applyForce(*pictures[i], pushes[i][0], pushes[i][1]);
  Point last[std::size(pictures)];
  for (int second = 0; second < 60; ++second) {
    for (std::size_t i = 0; i < std::size(pictures); ++i) last[i] = centre(*pictures[i]);
    clock.advance(1000);
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
      const Point p = centre(*pictures[i]);
      EXPECT_TRUE(p.x > 0 && p.x < 640 && p.y > 0 && p.y < 960) << i << " at " << second << " s";
      EXPECT_GT(std::hypot(p.x - last[i].x, p.y - last[i].y), 20) << i << " at " << second << " s";
    }
  }
}

// A body added over a resting one: plainly added, the two are forced apart at once; passing
// through, the resting one stays put until they are apart, and they collide once they meet again.
TEST_F(PhysicsTest, ABodyAddedOverAnotherCanPassThroughItUntilTheyAreApart) {
  const struct {
    const char* what;
    bool through;
  } cases[] = {{"added plainly", false}, {"passing through", true}};
  for (const auto& c : cases) {
    walls();
    BodyOptions elastic;
    elastic.bounce = 1;
    elastic.friction = 0;
    auto resting = picture(300, 400, elastic);
    BodyOptions added = elastic;
    added.passesThroughOverlaps = c.through;
    auto mover = picture(330, 420, added);
    const Point start = centre(*resting);
    rt.physics.applyForce(*mover, 6000, 0);
    clock.advance(500);
    const float pushed = std::hypot(centre(*resting).x - start.x, centre(*resting).y - start.y);
    if (c.through) {
      EXPECT_LT(pushed, 0.01) << c.what;
      // The mover bounces off the right wall and strikes the resting body on its way back.
      clock.advance(3000);
      EXPECT_LT(centre(*resting).x, start.x - 50) << c.what;
    } else {
      EXPECT_GT(pushed, 5) << c.what;
    }
    rt.physics.stop();
    rt.physics.start();
  }
}

// Each mover strikes a resting box off its centre, which turns a free body.
TEST_F(PhysicsTest, FixedRotationKeepsTheObjectUpright) {
  BodyOptions fixed;
  fixed.fixedRotation = true;
  auto upright = picture(100, 100, fixed);
  auto turning = picture(100, 600);
  picture(300, 155);
  picture(300, 655);
  for (auto& obj : {upright, turning}) rt.physics.applyForce(*obj, 6000, 0);
  clock.advance(2000);
  EXPECT_FLOAT_EQ(upright->rotation, 0);
  EXPECT_GT(std::fabs(turning->rotation), 1);
}

// Whichever way an object or its body goes, the other bodies step on and nothing dangles.
TEST_F(PhysicsTest, ABodyGoesWithItsObjectOrWhenRemovedAtAnyTime) {
  const struct {
    const char* what;
    std::function<void(PhysicsTest&, std::shared_ptr<DisplayObject>&)> remove;
  } cases[] = {
      {"object removed", [](PhysicsTest&, auto& obj) { obj->removeSelf(); }},
      {"its group removed", [](PhysicsTest&, auto& obj) { obj->parent()->removeSelf(); }},
      {"object destroyed", [](PhysicsTest&, auto& obj) {
         obj->removeSelf();
         obj.reset();
       }},
      {"body removed from a timer", [](PhysicsTest& t, auto& obj) {
         t.held += t.rt.timers.performWithDelay(0, [&t, obj](const Timers::Fired&) {
           t.rt.physics.removeBody(*obj);
           t.rt.physics.removeBody(*obj);
           t.rt.physics.applyForce(*obj, 100, 0);
         });
       }},
      {"body removed from a tap", [](PhysicsTest& t, auto& obj) {
         t.held += obj->addTapListener([&t, obj](const TapEvent&) {
           t.rt.physics.removeBody(*obj);
           return true;
         });
         const Point at = centre(*obj);
         t.rt.pointerDown(at.x, at.y);
         t.rt.pointerUp(at.x, at.y);
       }},
  };
  for (const auto& c : cases) {
    auto other = picture(400, 100);
    auto group = rt.display.newGroup();
    std::shared_ptr<DisplayObject> obj = rt.display.newRect(group.get(), 100, 100, 110, 110);
    ASSERT_NE(rt.physics.addBody(obj, BodyType::Dynamic), 0) << c.what;
    rt.physics.applyForce(*obj, 6000, 0);
    rt.physics.applyForce(*other, 0, 6000);
    clock.frame();
    c.remove(*this, obj);
    clock.advance(100);
    EXPECT_EQ(rt.physics.size(), 1u) << c.what;
    if (obj) {
      EXPECT_EQ(rt.physics.bodyOf(*obj), 0) << c.what;
    }
    const float y = other->y;
    clock.advance(500);
    EXPECT_GT(other->y, y + 50) << c.what;
    other->removeSelf();
    group->removeSelf();
    clock.frame();
  }
}

TEST_F(PhysicsTest, StopClearsTheWorldAndStartMakesAFreshOne) {
  auto obj = picture(100, 100);
  rt.physics.start();  // a second start keeps the world
  EXPECT_EQ(rt.physics.size(), 1u);
  rt.physics.applyForce(*obj, 6000, 0);
  clock.frame();
  rt.physics.stop();
  EXPECT_FALSE(rt.physics.running());
  EXPECT_EQ(rt.physics.size(), 0u);
  EXPECT_EQ(rt.physics.bodyOf(*obj), 0);
  EXPECT_EQ(rt.physics.addBody(obj, BodyType::Dynamic), 0);
  const float x = obj->x;
  clock.advance(500);
  EXPECT_FLOAT_EQ(obj->x, x);

  rt.physics.start();
  ASSERT_NE(rt.physics.addBody(obj, BodyType::Dynamic), 0);
  rt.physics.applyForce(*obj, 6000, 0);
  clock.advance(500);
  EXPECT_GT(obj->x, x + 50);
}

TEST_F(PhysicsTest, NothingStepsWhileSuspended) {
  auto obj = picture(100, 100);
  rt.physics.applyForce(*obj, 6000, 0);
  clock.frame();
  rt.suspend();
  const float x = obj->x;
  clock.advance(1000);
  EXPECT_FLOAT_EQ(obj->x, x);
  rt.resume();
  clock.frame();
  EXPECT_GT(obj->x, x);
  EXPECT_LT(obj->x, x + 10);  // one frame's drift, not the missed second's
}

// The window draws only a dirty screen and sleeps when nothing is due: a drifting body keeps it
// drawing every frame, a body at rest lets it sleep again.
TEST_F(PhysicsTest, AMovingBodyKeepsTheScreenDrawingAndARestingOneLetsItSleep) {
  auto obj = picture(100, 100);
  clock.advance(1000);  // at rest long enough to fall asleep
  clock.draw();
  clock.frame();
  EXPECT_FALSE(rt.dirty());
  EXPECT_FALSE(rt.nextWake().has_value());

  rt.physics.applyForce(*obj, 6000, 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rt.nextWake(), rt.appMillis());
    clock.frame();
    EXPECT_TRUE(rt.dirty());
    clock.draw();
  }
}
