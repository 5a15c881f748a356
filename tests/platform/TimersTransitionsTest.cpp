#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using TimersTest = RuntimeFixture;

TEST_F(TimersTest, OneShotRepeatingAndForever) {
  std::vector<int> once, thrice, forever;
  rt.timers.performWithDelay(100, [&](const Timers::Fired& f) { once.push_back(f.count); });
  rt.timers.performWithDelay(50, [&](const Timers::Fired& f) { thrice.push_back(f.count); }, 3);
  auto h = rt.timers.performWithDelay(200, [&](const Timers::Fired& f) { forever.push_back(f.count); }, 0);
  clock.advance(90);
  EXPECT_TRUE(once.empty());
  clock.advance(1000);
  EXPECT_EQ(once, std::vector<int>{1});
  EXPECT_EQ(thrice, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(forever.size(), 5u);
  rt.timers.cancel(h);
  clock.advance(1000);
  EXPECT_EQ(forever.size(), 5u);
}

TEST_F(TimersTest, CancelByOwnerAndFromInsideACallback) {
  int a = 0, b = 0;
  rt.timers.performWithDelay(10, [&](const Timers::Fired&) { ++a; }, 0, "scene:x");
  TimerHandle self = 0;
  self = rt.timers.performWithDelay(10, [&](const Timers::Fired&) {
    ++b;
    rt.timers.cancel(self);
  }, 0);
  clock.advance(100);
  EXPECT_EQ(b, 1);
  EXPECT_GT(a, 0);
  rt.timers.cancelOwner("scene:x");
  const int before = a;
  clock.advance(100);
  EXPECT_EQ(a, before);
  EXPECT_EQ(rt.timers.size(), 0u);
}

TEST_F(TimersTest, TimerStartedInsideACallbackWaitsForTheNextFrame) {
  int inner = 0;
  rt.timers.performWithDelay(0, [&](const Timers::Fired&) {
    rt.timers.performWithDelay(0, [&](const Timers::Fired&) { ++inner; });
  });
  clock.frame();
  EXPECT_EQ(inner, 0);
  clock.frame();
  EXPECT_EQ(inner, 1);
}

using TransitionsTest = RuntimeFixture;

TEST_F(TransitionsTest, MovesAlongTheEasingAndCompletesOnce) {
  auto rect = rt.display.newRect(nullptr, 0, 0, 10, 10);
  const float x0 = rect->x;
  int done = 0;
  Tween t;
  t.x = x0 + 100;
  t.alpha = 0.f;
  t.time = 500;
  t.delay = 100;
  t.onComplete = [&](DisplayObject&) { ++done; };
  rt.transitions.to(rect, t);
  clock.advance(100);
  EXPECT_FLOAT_EQ(rect->x, x0);
  clock.advance(250);
  EXPECT_NEAR(rect->x, x0 + 50, 4);
  clock.advance(400);
  EXPECT_FLOAT_EQ(rect->x, x0 + 100);
  EXPECT_FLOAT_EQ(rect->alpha, 0);
  EXPECT_EQ(done, 1);
}

TEST_F(TransitionsTest, ZeroTimeJumpsAndFromStartsAtTheGivenValues) {
  auto rect = rt.display.newRect(nullptr, 0, 0, 10, 10);
  Tween jump;
  jump.xScale = 3.f;
  jump.time = 0;
  rt.transitions.to(rect, jump);
  clock.frame();
  EXPECT_FLOAT_EQ(rect->xScale, 3);
  Tween from;
  from.alpha = 0.f;
  from.time = 100;
  rt.transitions.from(rect, from);
  EXPECT_FLOAT_EQ(rect->alpha, 0);
  clock.advance(200);
  EXPECT_FLOAT_EQ(rect->alpha, 255);
}

TEST_F(TransitionsTest, CancelByTagByObjectAndByHandle) {
  auto a = rt.display.newRect(nullptr, 0, 0, 10, 10);
  auto b = rt.display.newRect(nullptr, 0, 0, 10, 10);
  auto c = rt.display.newRect(nullptr, 0, 0, 10, 10);
  Tween t;
  t.rotation = 90.f;
  t.time = 100;
  t.tag = "view";
  rt.transitions.to(a, t);
  t.tag.clear();
  rt.transitions.to(b, t);
  auto h = rt.transitions.to(c, t);
  rt.transitions.cancelTag("view");
  rt.transitions.cancelObject(b.get());
  rt.transitions.cancel(h);
  clock.advance(200);
  EXPECT_FLOAT_EQ(a->rotation, 0);
  EXPECT_FLOAT_EQ(b->rotation, 0);
  EXPECT_FLOAT_EQ(c->rotation, 0);
}

// The main crash of such games: a timer or a transition that outlives its object or scene.
TEST_F(TransitionsTest, TimerAndTransitionOutliveTheirObjectAndScene) {
  auto scene = std::make_shared<Scene>();
  std::weak_ptr<Rect> weakRect;
  int completed = 0, fired = 0;
  scene->on(ScenePhase::WillShow, [&](Scene& s, const SceneEvent&) {
    auto rect = rt.display.newRect(s.view(), 0, 0, 20, 20);
    weakRect = rect;
    Tween t;
    t.x = 300.f;
    t.time = 1000;
    t.onComplete = [&](DisplayObject&) { ++completed; };
    rt.transitions.to(rect, t);
    std::weak_ptr<Rect> w = rect;
    rt.timers.performWithDelay(500, [&, w](const Timers::Fired&) {
      ++fired;
      if (auto r = w.lock()) r->x = 0;
    }, 1, SceneLibrary::ownerTag("a"));
  });
  auto other = std::make_shared<Scene>();
  rt.scenes.registerScene("a", scene);
  rt.scenes.registerScene("b", other);
  rt.scenes.gotoScene("a", {});
  clock.advance(100);
  rt.scenes.gotoScene("b", {});  // purges "a": its view, its object and its timers go
  clock.advance(2000);
  EXPECT_TRUE(weakRect.expired());
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(rt.transitions.size(), 0u);
}
