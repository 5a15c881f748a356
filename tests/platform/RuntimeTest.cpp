#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using RuntimeTest = RuntimeFixture;

// A still screen needs no drawing and no frames until its next timer; a spinner step damages
// only the spinner's area.
TEST_F(RuntimeTest, StillScreenSleepsAndSpinnerStepsDamageOnlyTheSpinner) {
  rt.display.newRect(nullptr, 0, 0, 640, 1136);
  clock.draw();
  clock.advance(100);
  EXPECT_FALSE(rt.dirty());
  EXPECT_FALSE(rt.nextWake().has_value());
  auto timer = rt.timers.performWithDelay(5000, [](const Timers::Fired&) {});
  ASSERT_TRUE(rt.nextWake().has_value());
  EXPECT_NEAR(*rt.nextWake(), rt.appMillis() + 5000, 20);

  auto spinner = rt.display.newSpinner(nullptr, 270, 518, 100, 100);
  spinner->start();
  rt.markDirty();
  clock.draw();
  EXPECT_LE(*rt.nextWake(), rt.appMillis() + Spinner::kStepMs);
  clock.advance(100);
  ASSERT_TRUE(rt.dirty());
  const Bounds d = rt.damage();
  EXPECT_FALSE(d.empty());
  EXPECT_GE(d.xMin, 269);
  EXPECT_LE(d.xMax, 371);
  rt.pointerDown(5, 5);  // any input means a full redraw
  EXPECT_TRUE(rt.damage().empty());
  EXPECT_TRUE(rt.dirty());
}

// Each change of state is told once; behind another window the game runs on, in the background
// its clock stands still.
TEST_F(RuntimeTest, SystemEventsComeOncePerChangeAndOnlySuspensionStopsTheClock) {
  std::vector<SystemEvent> heard;
  auto listening = rt.addSystemListener([&heard](SystemEvent e) { heard.push_back(e); });
  rt.loseFocus();
  rt.loseFocus();
  double before = rt.appMillis();
  clock.advance(1000);
  EXPECT_NEAR(rt.appMillis() - before, 1000, 20) << "behind another window";
  rt.gainFocus();
  rt.suspend();
  rt.suspend();
  before = rt.appMillis();
  clock.advance(1000);
  EXPECT_EQ(rt.appMillis(), before) << "in the background";
  rt.resume();
  rt.resume();
  rt.gainFocus();
  EXPECT_EQ(heard, (std::vector<SystemEvent>{SystemEvent::FocusLost, SystemEvent::FocusGained, SystemEvent::Suspend,
                                            SystemEvent::Resume}));
}
