/*
 * Checks that a Connection owns its registration: holding it keeps the callback alive, while
 * destroying, disconnecting or overwriting it ends the callback. The first test puts timers,
 * transitions and listeners through the same steps by way of a table of start and run functions.
 * The others cover a registry that dies before its connection, registering on nothing, and
 * listeners that end or add others during a call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using ConnectionTest = RuntimeFixture;

namespace {
// One kind of registration: `start` makes one that counts its calls (on `layer` when it needs an
// object), `run` gives it the chance to be called.
struct Registry {
  const char* what;
  // The callback keeps a reference to calls, so the counter has to outlive the connection that is
  // returned.
  std::function<Connection(RuntimeFixture&, Group& layer, int& calls)> start;
  std::function<void(RuntimeFixture&)> run;
};

// Each entry pairs a way to register with the least action that makes its callback run, so the
// test itself needs no special case for a kind.
std::vector<Registry> registries() {
  auto tapAt = [](RuntimeFixture& t) {
    t.rt.pointerDown(50, 50);
    t.rt.pointerUp(50, 50);
  };
  return {
      {"timer",
       [](RuntimeFixture& t, Group&, int& calls) {
         // Due after 10 ms, so the 50 ms in its run function are enough for it to fire.
         return t.rt.timers.performWithDelay(10, [&calls](const Timers::Fired&) { ++calls; }, 0);
       },
       [](RuntimeFixture& t) { t.clock.advance(50); }},
      {"transition",
       [](RuntimeFixture& t, Group& layer, int& calls) {
         // With a time of 0 the tween is complete at the next frame, so a single frame in run is
         // enough to reach onComplete.
         Tween tween;
         tween.x = 10.f;
         tween.time = 0;
         tween.onComplete = [&calls](DisplayObject&) { ++calls; };
         return t.rt.transitions.to(t.rt.display.newRect(&layer, 0, 0, 10, 10), tween);
       },
       [](RuntimeFixture& t) { t.clock.frame(); }},
      {"frame listener",
       [](RuntimeFixture& t, Group&, int& calls) { return t.rt.addFrameListener([&calls](double) { ++calls; }); },
       [](RuntimeFixture& t) { t.clock.frame(); }},
      {"system listener",
       [](RuntimeFixture& t, Group&, int& calls) {
         return t.rt.addSystemListener([&calls](SystemEvent) { ++calls; });
       },
       [](RuntimeFixture& t) {
         t.rt.suspend();
         t.rt.resume();
       }},
      {"touch listener",
       [](RuntimeFixture& t, Group& layer, int& calls) {
         // The layer keeps the rectangle after this function returns. Repeated starts stack
         // rectangles on the same spot, and the press at (50, 50) falls inside all of them.
         return t.rt.display.newRect(&layer, 0, 0, 100, 100)->addTouchListener([&calls](const TouchEvent&) {
           ++calls;
           return false;  // the objects below get it too
         });
       },
       tapAt},
      {"tap listener",
       [](RuntimeFixture& t, Group& layer, int& calls) {
         return t.rt.display.newRect(&layer, 0, 0, 100, 100)->addTapListener([&calls](const TapEvent&) {
           ++calls;
           return false;  // the objects below get it too
         });
       },
       tapAt},
  };
}
}  // namespace

TEST_F(ConnectionTest, TheConnectionDecidesWhetherTheRegistrationRuns) {
  for (const Registry& r : registries()) {
    SCOPED_TRACE(r.what);
    auto layer = rt.display.newGroup();
    // One counter for each fate of a connection. After a single run, kept, moved and replacing
    // must have counted, and destroyed, disconnected and replaced must still be 0.
    int kept = 0, destroyed = 0, disconnected = 0, moved = 0, replaced = 0, replacing = 0;
    auto keptC = r.start(*this, *layer, kept);
    { auto gone = r.start(*this, *layer, destroyed); }
    auto disconnectedC = r.start(*this, *layer, disconnected);
    disconnectedC.disconnect();
    disconnectedC.disconnect();  // twice is harmless
    EXPECT_FALSE(disconnectedC.connected());
    auto movedFrom = r.start(*this, *layer, moved);
    // The registration goes along with the move: the source reports no connection, and the
    // callback runs on under the new owner.
    Connection movedTo = std::move(movedFrom);
    EXPECT_FALSE(movedFrom.connected());
    EXPECT_TRUE(movedTo.connected());
    // Assigning over a connection ends the registration it held.
    auto replacedC = r.start(*this, *layer, replaced);
    // The right-hand side is registered first and the old registration ends in the assignment, so
    // for a moment both exist.
    replacedC = r.start(*this, *layer, replacing);
    r.run(*this);
    // More than 0 and not an exact count, because the kinds differ: the system listener, for one,
    // has both a suspend and a resume to hear in one run.
    EXPECT_GT(kept, 0);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(disconnected, 0);
    EXPECT_GT(moved, 0);
    EXPECT_EQ(replaced, 0);
    EXPECT_GT(replacing, 0);
    // Takes this kind's rectangles off the screen, so they cannot catch the presses meant for the
    // next kind.
    layer->removeSelf();
  }
}

// Under the address sanitizer: ending a connection whose registry is gone touches nothing freed.
TEST_F(ConnectionTest, AConnectionOutlivingItsRegistryIsHarmless) {
  const struct {
    const char* what;
    std::function<Connection()> start;  // its registry ends on return
  } cases[] = {
      {"timers", [] {
         // The connection is made while the registry lives, and the local registry is destroyed as
         // the function returns. The caller is left with a connection to something that no longer
         // exists.
         Timers timers;
         return timers.performWithDelay(10, [](const Timers::Fired&) {});
       }},
      {"transitions", [] {
         Transitions transitions;
         Tween tween;
         tween.x = 5.f;
         return transitions.to(std::make_shared<Rect>(10.f, 10.f), tween);
       }},
      {"a display object", [] {
         auto rect = std::make_shared<Rect>(10.f, 10.f);
         return rect->addTapListener([](const TapEvent&) { return true; });
       }},
      {"a listener list", [] {
         ListenerList<std::function<void()>> list;
         return list.add([] {});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connection conn = c.start();
    EXPECT_FALSE(conn.connected());
    // Moving, disconnecting and finally destroying both connections are the ways in which a
    // dangling reference to the registry would be followed.
    Connection moved = std::move(conn);
    moved.disconnect();
  }
}

TEST_F(ConnectionTest, NothingToRegisterOnGivesAnEmptyConnection) {
  Tween tween;
  tween.x = 5.f;
  // A missing target is no error: nothing is stored, as the size of 0 below confirms, and the
  // caller gets a connection that was never live.
  EXPECT_FALSE(rt.transitions.to(nullptr, tween).connected());
  EXPECT_FALSE(rt.transitions.from(nullptr, tween).connected());
  EXPECT_EQ(rt.transitions.size(), 0u);
  auto rect = rt.display.newRect(nullptr, 0, 0, 10, 10);
  // The shared pointer still holds the object, but once removed it accepts no listeners.
  rect->removeSelf();
  EXPECT_FALSE(rect->addTouchListener([](const TouchEvent&) { return true; }).connected());
  EXPECT_FALSE(rect->addTapListener([](const TapEvent&) { return true; }).connected());
  EXPECT_FALSE(rect->hasListeners());
}

// Listeners run over a snapshot: one ended meanwhile is skipped, one added meanwhile waits.
TEST_F(ConnectionTest, AListenerMayEndItselfOrAnotherWhileListenersRun) {
  // add registers a listener that runs body, and run triggers the listeners once, so the same
  // script serves frames and taps.
  const struct {
    const char* what;
    std::function<Connection(RuntimeFixture&, DisplayObject& target, std::function<void()>)> add;
    std::function<void(RuntimeFixture&)> run;
  } cases[] = {
      {"frame listeners",
       [](RuntimeFixture& t, DisplayObject&, std::function<void()> body) {
         return t.rt.addFrameListener([body](double) { body(); });
       },
       [](RuntimeFixture& t) { t.clock.frame(); }},
      {"tap listeners",
       [](RuntimeFixture&, DisplayObject& target, std::function<void()> body) {
         return target.addTapListener([body](const TapEvent&) {
           body();
           return false;
         });
       },
       [](RuntimeFixture& t) {
         t.rt.pointerDown(50, 50);
         t.rt.pointerUp(50, 50);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = rt.display.newRect(nullptr, 0, 0, 100, 100);
    std::vector<std::string> calls;
    // Declared before the listeners, because their bodies refer to connections that are assigned
    // further down. By the time run calls them, a, b and later are all set.
    Connection a, b, later, added;
    a = c.add(*this, *target, [&] {
      calls.push_back("a");
      // a runs before later has had its turn, so later must be skipped although it was registered
      // when the round began.
      later.disconnect();
      // The check keeps the second round from registering another one.
      if (!added.connected()) added = c.add(*this, *target, [&] { calls.push_back("added"); });
    });
    b = c.add(*this, *target, [&] {
      calls.push_back("b");
      // Ends the registration whose callback is running at this moment, so the callable has to
      // stay usable until it returns.
      b.disconnect();
    });
    later = c.add(*this, *target, [&] { calls.push_back("later"); });
    c.run(*this);
    // later was ended by a, and added came too late for this round.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    c.run(*this);
    // In the second round b and later are gone, and added takes its turn after a.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "added"}));
    // Removes the target, so the next case starts with its own rectangle alone under the press.
    target->removeSelf();
  }
}
