#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using RuntimeTest = RuntimeFixture;

// A still screen needs no drawing and no frames until its next timer; a spinner step damages
// only the spinner's area, and input that changes nothing on screen draws nothing.
TEST_F(RuntimeTest, StillScreenSleepsAndSpinnerStepsDamageOnlyTheSpinner) {
  rt.display.newRect(nullptr, 0, 0, 640, 1136);
  Canvas canvas(640, 1136);
  EXPECT_TRUE(canvas.paint(rt).full);
  clock.advance(100);
  EXPECT_FALSE(rt.dirty());
  EXPECT_FALSE(rt.nextWake().has_value());
  auto timer = rt.timers.performWithDelay(5000, [](const Timers::Fired&) {});
  ASSERT_TRUE(rt.nextWake().has_value());
  EXPECT_NEAR(*rt.nextWake(), rt.appMillis() + 5000, 20);

  auto spinner = rt.display.newSpinner(nullptr, 270, 518, 100, 100);
  spinner->start();
  rt.markDirty();
  canvas.paint(rt);
  EXPECT_LE(*rt.nextWake(), rt.appMillis() + Spinner::kStepMs);
  clock.advance(100);
  ASSERT_TRUE(rt.dirty());
  const Damage d = canvas.paint(rt);
  EXPECT_FALSE(d.full);
  ASSERT_EQ(d.areas.size(), 1u);
  EXPECT_GE(d.areas[0].xMin, 268);
  EXPECT_LE(d.areas[0].xMax, 372);
  rt.pointerDown(5, 5);
  EXPECT_TRUE(rt.dirty());
  EXPECT_TRUE(canvas.paint(rt).empty());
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
