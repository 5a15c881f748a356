/*
 * Checks how EventObject keeps its listeners: adding and removing them by identity, changing the
 * list while a dispatch runs, and ending them through scoped connections. The listeners record or
 * count their calls in locals, which the tests compare after each dispatch.
 */
#include <gtest/gtest.h>

#include "Module/fatal.hpp"
#include "Module/object.hpp"

using namespace game;

TEST(EventObject, AddTwiceRemoveUnknownAndEmptyDispatch) {
  EventObject o;
  o.dispatchEvent({"nobody"});
  int calls = 0;
  auto l = makeListener([&](const Event&) { ++calls; });
  EXPECT_EQ(o.addEventListener(l), 1);
  EXPECT_EQ(o.addEventListener(l), -1);
  // Removing a listener that was never added must leave the others in place.
  o.removeEventListener(makeListener([](const Event&) {}));
  o.dispatchEvent({"x"});
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(o.addEventListener(nullptr), ProgrammingError);
}

TEST(EventObject, ListenersRemovingThemselvesOrOthersDuringADispatch) {
  EventObject o;
  std::vector<std::string> calls;
  Listener first, second, third;
  // Declared beforehand and captured by reference, so the lambda can name the listener it is
  // stored in.
  first = makeListener([&](const Event&) {
    calls.push_back("first");
    o.removeEventListener(first);
    o.removeEventListener(third);
  });
  second = makeListener([&](const Event& e) {
    calls.push_back("second:" + e.text("value"));
    // A listener added during a dispatch is first called by the next one. The second dispatch adds
    // another, yet "late" appears once.
    o.addEventListener(makeListener([&](const Event&) { calls.push_back("late"); }));
  });
  third = makeListener([&](const Event&) { calls.push_back("third"); });
  o.addEventListener(first);
  o.addEventListener(second);
  o.addEventListener(third);
  o.dispatchEvent({"tap", {{"value", "play"}}});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second:play"}));
  calls.clear();
  o.dispatchEvent({"tap"});
  EXPECT_EQ(calls, (std::vector<std::string>{"second:", "late"}));
}

TEST(EventObject, ConnectionsEndListeningAndMayOutliveTheirObject) {
  EventObject kept;
  auto gone = std::make_unique<EventObject>();
  int calls = 0;
  {
    platform::Connection a = kept.listen([&](const Event&) { ++calls; });
    platform::Connection b = gone->listen([&](const Event&) { ++calls; });
    // The object goes while its connection is still held; b must then report itself as ended.
    gone.reset();
    kept.dispatchEvent({"x"});
    EXPECT_FALSE(b.connected());
  }
  kept.dispatchEvent({"x"});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(kept.listenerCount(), 0u);

  // A scoped listener that ends itself during a dispatch is not called again; the identity form
  // next to it still is.
  platform::Connection self;
  self = kept.listen([&](const Event&) {
    ++calls;
    self.disconnect();
  });
  auto l = makeListener([&](const Event&) { calls += 10; });
  kept.addEventListener(l);
  kept.dispatchEvent({"x"});
  kept.dispatchEvent({"x"});
  // One call from the block above, one from the listener that ended itself, and ten from each of
  // two dispatches.
  EXPECT_EQ(calls, 1 + 1 + 20);
  EXPECT_EQ(kept.listenerCount(), 1u);
}
