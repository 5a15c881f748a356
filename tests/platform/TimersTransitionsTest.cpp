/*
 * Tests timers and transitions on a clock that the test moves by hand, by a span with advance or
 * by one step with frame. Both return a Connection that owns the registration: it stays connected
 * while work remains, and disconnecting or destroying it cancels that work. The tests also check
 * what the runtime asks to be woken for, and what happens when a callback changes the timers, or
 * when the animated object goes before its transition ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using TimersTest = RuntimeFixture;

TEST_F(TimersTest, OneShotRepeatingAndForever) {
  std::vector<int> once, thrice, forever;
  auto onceTimer = rt.timers.performWithDelay(100, [&](const Timers::Fired& f) { once.push_back(f.count); });
  // The last argument is the number of firings: one if left out, and 0 for no end.
  auto thriceTimer = rt.timers.performWithDelay(50, [&](const Timers::Fired& f) { thrice.push_back(f.count); }, 3);
  auto foreverTimer = rt.timers.performWithDelay(200, [&](const Timers::Fired& f) { forever.push_back(f.count); }, 0);
  clock.advance(90);
  EXPECT_TRUE(once.empty());
  clock.advance(1000);
  EXPECT_EQ(once, std::vector<int>{1});
  EXPECT_EQ(thrice, (std::vector<int>{1, 2, 3}));
  // By 1090 ms a timer of 200 ms has fired at about 200, 400, 600, 800 and 1000.
  EXPECT_EQ(forever.size(), 5u);
  // The last firing ends a timer's connection; one for ever stays connected.
  EXPECT_FALSE(onceTimer.connected());
  EXPECT_FALSE(thriceTimer.connected());
  EXPECT_TRUE(foreverTimer.connected());
  EXPECT_EQ(rt.timers.size(), 1u);
  foreverTimer.disconnect();
  // Cancelled timers no longer count nor wake the runtime, even before the next frame drops them.
  EXPECT_EQ(rt.timers.size(), 0u);
  EXPECT_FALSE(rt.timers.nextDue().has_value());
  clock.advance(1000);
  EXPECT_EQ(forever.size(), 5u);
}

TEST_F(TimersTest, EndingTheConnectionCancelsEvenFromInsideACallback) {
  int kept = 0, dropped = 0, self = 0, victim = 0;
  auto keptTimer = rt.timers.performWithDelay(10, [&](const Timers::Fired&) { ++kept; }, 0);
  // Held in an optional so that the test can destroy the connection at a chosen moment.
  std::optional<Connection> droppedTimer = rt.timers.performWithDelay(10, [&](const Timers::Fired&) { ++dropped; }, 0);
  // Declared ahead of both timers because the first callback refers to them; they are filled in
  // before the clock moves.
  Connection selfTimer, victimTimer;
  // Both are due in the same frame; the first ends itself and the second before it fires.
  selfTimer = rt.timers.performWithDelay(10, [&](const Timers::Fired&) {
    ++self;
    selfTimer.disconnect();
    victimTimer.disconnect();
  }, 0);
  victimTimer = rt.timers.performWithDelay(10, [&](const Timers::Fired&) { ++victim; }, 0);
  clock.advance(100);
  // It was set to fire without end, so a single firing shows that the disconnect inside the
  // callback worked.
  EXPECT_EQ(self, 1);
  EXPECT_EQ(victim, 0);
  EXPECT_GT(dropped, 0);
  droppedTimer.reset();
  const int droppedBefore = dropped, keptBefore = kept;
  clock.advance(100);
  EXPECT_EQ(dropped, droppedBefore);
  EXPECT_GT(kept, keptBefore);
  // Of the four timers, the one never disconnected is left.
  EXPECT_EQ(rt.timers.size(), 1u);
}

TEST_F(TimersTest, TimerStartedInsideACallbackWaitsForTheNextFrame) {
  int inner = 0;
  Connection innerTimer;
  auto outerTimer = rt.timers.performWithDelay(0, [&](const Timers::Fired&) {
    innerTimer = rt.timers.performWithDelay(0, [&](const Timers::Fired&) { ++inner; });
  });
  clock.frame();
  // Even with no delay the inner timer skips the frame that started it; otherwise timers that
  // start each other could keep a frame from ending.
  EXPECT_EQ(inner, 0);
  clock.frame();
  EXPECT_EQ(inner, 1);
}

using TransitionsTest = RuntimeFixture;

TEST_F(TransitionsTest, MovesAlongTheEasingAndCompletesOnce) {
  auto rect = rt.display.newRect(nullptr, 0, 0, 10, 10);
  // Read back instead of taken as 0, so the checks hold wherever newRect puts the object's x.
  const float x0 = rect->x;
  int done = 0;
  Tween t;
  t.x = x0 + 100;
  t.alpha = 0.f;
  t.time = 500;
  t.delay = 100;
  t.onComplete = [&](DisplayObject&) { ++done; };
  auto move = rt.transitions.to(rect, t);
  clock.advance(100);
  EXPECT_FLOAT_EQ(rect->x, x0);
  // Now at 350 ms: after the delay of 100, that is 250 of 500, half the time and half the way. The
  // tolerance covers the frame grid.
  clock.advance(250);
  EXPECT_NEAR(rect->x, x0 + 50, 4);
  // At 750 ms the tween is well past its end at 600, so the values must be exactly the targets.
  clock.advance(400);
  EXPECT_FLOAT_EQ(rect->x, x0 + 100);
  EXPECT_FLOAT_EQ(rect->alpha, 0);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(move.connected());
  EXPECT_EQ(rt.transitions.size(), 0u);
}

// A stepped tween holds its values between steps and tells the runtime when the next one is due,
// so the screen can sleep in between; a delayed tween wakes nothing before its start.
TEST_F(TransitionsTest, ASteppedTweenMovesOnlyAtItsStepsAndSaysWhenTheNextIs) {
  auto rect = rt.display.newRect(nullptr, 0, 0, 10, 10);
  rect->alpha = 0;
  Tween fade;
  // From 0 to 250 over 500 ms in steps of 100 gives five changes of 50.
  fade.alpha = 250.f;
  fade.time = 500;
  fade.stepMs = 100;
  const double start = rt.appMillis();
  auto running = rt.transitions.to(rect, fade);
  struct Seen {
    double at;  // ms after the start
    float alpha;
  };
  std::vector<Seen> seen;
  while (running.connected()) {
    clock.frame();
    clock.draw();
    // Frames that leave alpha as it was add nothing, so the list holds one entry for each change.
    if (seen.empty() || seen.back().alpha != rect->alpha) seen.push_back({rt.appMillis() - start, rect->alpha});
    // A finished tween has no next change to ask about.
    if (!running.connected()) break;
    const auto next = rt.transitions.nextChange();
    ASSERT_TRUE(next.has_value());
    // At 130 ms, floor(1.3) + 1 is 2, so the next step is due at 200. The minimum below keeps the
    // last one at the tween's end.
    const double due = start + (std::floor((rt.appMillis() - start) / 100) + 1) * 100;
    EXPECT_NEAR(*next, std::min(due, start + 500), 1e-6);
    EXPECT_EQ(rt.nextWake(), *next);
  }
  ASSERT_EQ(seen.size(), 6u);  // the first frame, then one change per step
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].at, 100.0 * static_cast<double>(i));
    // A step shows on the first frame at or after its time, so less than one frame late.
    EXPECT_LT(seen[i].at, 100.0 * static_cast<double>(i) + Runtime::kFrameMs);
    EXPECT_FLOAT_EQ(seen[i].alpha, 50.f * static_cast<float>(i));
  }

  Tween later;
  later.x = 100.f;
  later.delay = 300;
  auto waiting = rt.transitions.to(rect, later);
  clock.frame();
  // One frame of the delay has passed, so the start is 300 ms less that frame from now.
  EXPECT_NEAR(*rt.transitions.nextChange(), rt.appMillis() + 300 - Runtime::kFrameMs, 1e-6);
}

TEST_F(TransitionsTest, ZeroTimeJumpsAndFromStartsAtTheGivenValues) {
  auto rect = rt.display.newRect(nullptr, 0, 0, 10, 10);
  Tween jump;
  jump.xScale = 3.f;
  jump.time = 0;
  auto jumped = rt.transitions.to(rect, jump);
  clock.frame();
  EXPECT_FLOAT_EQ(rect->xScale, 3);
  Tween from;
  from.alpha = 0.f;
  from.time = 100;
  auto back = rt.transitions.from(rect, from);
  // The given value is set within the call, before any frame could draw the old one. The tween
  // then leads back to the 255 that the object had.
  EXPECT_FLOAT_EQ(rect->alpha, 0);
  clock.advance(200);
  EXPECT_FLOAT_EQ(rect->alpha, 255);
}

TEST_F(TransitionsTest, CancelByDestroyingTheConnectionByObjectAndByDisconnecting) {
  auto a = rt.display.newRect(nullptr, 0, 0, 10, 10);
  auto b = rt.display.newRect(nullptr, 0, 0, 10, 10);
  auto c = rt.display.newRect(nullptr, 0, 0, 10, 10);
  // A turn that none of the three objects may begin: a's connection ends with its block, b's tween
  // is cancelled through the object and c's through its connection.
  Tween t;
  t.rotation = 90.f;
  t.time = 100;
  { auto dropped = rt.transitions.to(a, t); }
  auto byObject = rt.transitions.to(b, t);
  auto byDisconnect = rt.transitions.to(c, t);
  rt.transitions.cancelObject(b.get());
  byDisconnect.disconnect();
  EXPECT_FALSE(byObject.connected());
  EXPECT_EQ(rt.transitions.size(), 0u);
  clock.advance(200);
  EXPECT_FLOAT_EQ(a->rotation, 0);
  EXPECT_FLOAT_EQ(b->rotation, 0);
  EXPECT_FLOAT_EQ(c->rotation, 0);
}

// The main crash of such games: a timer or a transition that outlives its object or scene.
TEST_F(TransitionsTest, TimerAndTransitionOutliveTheirObjectAndScene) {
  auto scene = std::make_shared<Scene>();
  // Weak, so that the test itself does not keep the object alive.
  std::weak_ptr<Rect> weakRect;
  int completed = 0, fired = 0;
  Connection tween, timer;  // the scene's registrations, kept beyond it
  scene->on(ScenePhase::WillShow, [&](Scene& s, const SceneEvent&) {
    // Placed in the scene's view, so it goes when the view does.
    auto rect = rt.display.newRect(s.view(), 0, 0, 20, 20);
    weakRect = rect;
    Tween t;
    t.x = 300.f;
    t.time = 1000;
    t.onComplete = [&](DisplayObject&) { ++completed; };
    tween = rt.transitions.to(rect, t);
    // A shared pointer in the callback would keep the object alive for as long as the timer; with
    // the weak one the callback has to check first.
    std::weak_ptr<Rect> w = rect;
    timer = rt.timers.performWithDelay(500, [&, w](const Timers::Fired&) {
      ++fired;
      if (auto r = w.lock()) r->x = 0;
    });
  });
  scene->on(ScenePhase::Destroyed, [&](Scene&, const SceneEvent&) { timer.disconnect(); });
  auto other = std::make_shared<Scene>();
  rt.scenes.registerScene("a", scene);
  rt.scenes.registerScene("b", other);
  rt.scenes.gotoScene("a", {});
  clock.advance(100);
  rt.scenes.gotoScene("b", {});  // purges "a": its view and its object go, and it ends its timer
  // Far beyond the 500 ms of the timer and the 1000 ms of the tween, so either would have shown
  // itself by now.
  clock.advance(2000);
  EXPECT_TRUE(weakRect.expired());
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(tween.connected());  // the object's going ended the tween
  EXPECT_EQ(rt.transitions.size(), 0u);
}
