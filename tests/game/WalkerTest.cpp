// The two walkers: the helper's visit across the tap game (in, wait, out, a tap on it) and the
// charge avatar's idling and wandering at its walking pace.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Controller/charge_avatar.hpp"
#include "Controller/helper.hpp"
#include "Module/fatal.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

// Gives the tests a layer on the stage, the trace as text and the names of the helper's events in
// the order they came.
struct WalkerTest : AppFixture {
  std::ostringstream trace;
  std::shared_ptr<platform::Group> layer = rt.display.newGroup(&rt.display.stage());
  std::vector<std::string> events;
  // Declared after the vector it fills, so it is destroyed first and no event can reach a vector
  // that is already gone.
  platform::Connection heard = app->helper.listen([this](const Event& e) { events.push_back(e.name); });
  float W = app->config.W, H = app->config.H;

  WalkerTest() {
    // The tap test reads this trace to find the sound that was played.
    rt.trace.enable(trace);
    app->playerInfo.init();
  }
  // Which of a group's children show, as "1010".
  static std::string shown(const platform::Group& g) {
    // One digit per child in child order, so a test names the visible picture by its position:
    // "0100" means that the second alone shows.
    std::string out;
    for (const auto& child : g.children()) out += child->isVisible ? '1' : '0';
    return out;
  }
  void tapAt(float x, float y) {
    // Down and up at the same point, with no clock step between them, count as a touch and a tap.
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
  }
};

}  // namespace

TEST_F(WalkerTest, TheHelperWalksInWaitsAndWalksOutIn18Seconds) {
  auto walker = app->helper.make();
  auto g = walker->show(*layer);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->value, "helper");
  EXPECT_EQ(g->x, W);
  EXPECT_EQ(g->y, H - 300);
  // Frames: move1, move2, wait1, wait2; each stands on its bottom centre at the group's origin.
  for (const auto& frame : g->children()) {
    // The bounds are mapped by the frame's own transform and so are in the group's coordinates. A
    // bottom at 0 and a centre at 0 keep the figure from jumping when the frames alternate.
    const auto b = frame->localTransform().map(frame->localBounds());
    EXPECT_NEAR(b.yMax, 0, 0.01);
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 0, 0.01);
  }
  // The visit is 4000 ms in from the right edge to the middle, 10000 ms of waiting and 4000 ms
  // back out to the right, mirrored. The two pictures of a phase swap every 500 ms: at 13900 the
  // wait is 9900 ms old, 19 swaps have passed, and an odd count shows the second picture.
  struct Moment {
    double at;  // ms after show
    float x, xScale;
    const char* frames;
  } moments[] = {
      {100, W - W / 2 * 100 / 4000, 1, "1000"},   {600, W - W / 2 * 600 / 4000, 1, "0100"},
      {1100, W - W / 2 * 1100 / 4000, 1, "1000"}, {4100, W / 2, 1, "0010"},
      {4600, W / 2, 1, "0001"},                   {13900, W / 2, 1, "0001"},
      {14100, W / 2 + W / 2 * 100 / 4000, -1, "1000"}, {17900, W - W / 2 * 100 / 4000, -1, "0100"},
  };
  double now = 0;
  for (const Moment& m : moments) {
    // The table holds times since the start, while the clock takes steps, so the time already
    // passed is subtracted.
    clock.advance(m.at - now);
    now = m.at;
    ASSERT_TRUE(walker->shown()) << m.at;
    // The walk covers W / 2 in 4000 ms, so being one frame of 1/60 s off moves x by about W / 480.
    // The tolerance leaves room for that.
    EXPECT_NEAR(g->x, m.x, 3) << m.at;
    EXPECT_EQ(g->xScale, m.xScale) << m.at;
    EXPECT_EQ(shown(*g), m.frames) << m.at;
  }
  EXPECT_TRUE(events.empty());
  clock.advance(18100 - now);
  EXPECT_FALSE(walker->shown()) << "an untapped walker is gone after 18 s";
  EXPECT_EQ(layer->numChildren(), 0u);
  EXPECT_EQ(events, std::vector<std::string>{helper::kRemoveEvent});
}

TEST_F(WalkerTest, ShowingTheHelperAgainWhileItShowsMakesNoSecondOne) {
  auto walker = app->helper.make();
  ASSERT_TRUE(walker->show(*layer));
  clock.advance(5000);
  // The second call returns an empty group and leaves the first visit running. At 5000 ms that
  // visit is 1000 ms into its wait, hence the position in the middle below.
  EXPECT_FALSE(walker->show(*layer));
  EXPECT_EQ(layer->numChildren(), 1u);
  EXPECT_EQ(walker->group()->x, W / 2) << "its visit goes on as it was";
}

TEST_F(WalkerTest, AHelperRemovedDuringItsWaitLeavesNothingBehind) {
  auto walker = app->helper.make();
  ASSERT_TRUE(walker->show(*layer));
  clock.advance(6000);
  walker->hide();
  EXPECT_EQ(layer->numChildren(), 0u);
  // Once hidden, leaving or hiding again must change nothing. The single remove event checked
  // below proves that the repeated calls report nothing either.
  walker->leave();
  walker->hide();
  clock.advance(20000);
  EXPECT_EQ(layer->numChildren(), 0u) << "the pending leave does nothing";
  EXPECT_EQ(events, std::vector<std::string>{helper::kRemoveEvent});
  // A walker shown afterwards waits its full 10 s: the old visit's wait is over for good.
  auto g = walker->show(*layer);
  // This is 100 ms before the new wait ends. An xScale still at 1 shows that the walker has not
  // turned to leave.
  clock.advance(4000 + 9900);
  EXPECT_EQ(g->x, W / 2);
  EXPECT_EQ(g->xScale, 1);
}

TEST_F(WalkerTest, ATapOnTheHelperIsReportedAndGoesNoFurther) {
  int below = 0;
  // Added to the layer before the walker, so it lies beneath it and hears what the walker lets
  // through.
  auto under = rt.display.newRect(layer.get(), 0, 0, W, H);
  platform::Connections held;
  // The comma expression counts the call and then returns true, which marks the event as handled.
  held += under->addTapListener([&](const platform::TapEvent&) { return ++below, true; });
  held += under->addTouchListener([&](const platform::TouchEvent&) { return ++below, true; });
  std::vector<std::string> values;
  platform::Connection taps = app->helper.listen([&](const Event& e) {
    if (e.name == helper::kTapEvent) values.push_back(e.text("value"));
  });
  auto walker = app->helper.make();
  auto g = walker->show(*layer);
  clock.advance(5000);  // waiting in the middle
  const auto b = g->contentBounds();
  tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  EXPECT_EQ(values, std::vector<std::string>{"helper"});
  EXPECT_EQ(below, 0) << "touches on the walker are swallowed";
  EXPECT_NE(trace.str().find("sound play push"), std::string::npos) << trace.str();
  tapAt(10, 10);
  EXPECT_EQ(below, 3) << "beside it the layer below hears them (the touch's two phases and the tap)";
}

TEST_F(WalkerTest, DestroyingTheHelperTakesItAwaySilently) {
  auto walker = app->helper.make();
  ASSERT_TRUE(walker->show(*layer));
  clock.advance(2000);
  // Unlike hide(), destruction sends no remove event, and the visit's later steps must not run on
  // a walker that is gone.
  walker.reset();
  EXPECT_EQ(layer->numChildren(), 0u);
  clock.advance(20000);
  EXPECT_TRUE(events.empty());
}

TEST_F(WalkerTest, TheAvatarWalksAHundredUnitsASecond) {
  // Without a given time the walk takes distance / 100 seconds: (-180, 240) is 300 units long and
  // takes 3000 ms. A given time wins over the pace, so the last row covers 300 units in 1000 ms.
  struct Case {
    float dx, dy;
    std::optional<double> ms;
    double takes;
  } cases[] = {
      {300, 0, {}, 3000}, {-180, 240, {}, 3000}, {0, -50, {}, 500}, {300, 0, 1000, 1000},
  };
  for (const Case& c : cases) {
    charge_avatar figure(*app);
    auto g = figure.create(*layer);
    // A new avatar wanders by itself. Without this its own moves would compete with the one under
    // test.
    figure.cancel();
    g->x = 200;
    g->y = 500;
    bool arrived = false;
    figure.move(charge_avatar::Point{200 + c.dx, 500 + c.dy}, c.ms, [&] { arrived = true; });
    // At scale 1 the figure looks left, so going right mirrors it. A purely vertical walk (dx = 0)
    // counts as going right.
    EXPECT_EQ(g->xScale, c.dx >= 0 ? -1 : 1) << "it faces the way it goes";
    // Looks 40 ms before the due time and then 20 ms after it, a margin of a little more than one
    // frame on the late side.
    clock.advance(c.takes - 40);
    EXPECT_FALSE(arrived) << c.dx << "," << c.dy;
    clock.advance(60);
    EXPECT_TRUE(arrived) << c.dx << "," << c.dy;
    EXPECT_EQ(g->x, 200 + c.dx);
    EXPECT_EQ(g->y, 500 + c.dy);
    EXPECT_EQ(shown(*g), "1000") << "it stands on the idle frame before it goes on";
  }
}

TEST_F(WalkerTest, TheAvatarWandersBetweenRandomPointsWithShortPauses) {
  charge_avatar figure(*app);
  auto g = figure.create(*layer);
  EXPECT_EQ(g->x, W / 2);
  EXPECT_EQ(g->y, H / 2);
  float lastX = g->x, lastY = g->y;
  int still = 0, longestStill = 0, frame2 = 0;
  // Two minutes at 60 frames a second, long enough for many moves and pauses.
  const int frames = 120 * 60;
  for (int i = 0; i < frames; ++i) {
    clock.frame();
    const float step = std::hypot(g->x - lastX, g->y - lastY);
    // At 100 units a second one frame moves at most 1.67 units, so a jump to a new point would
    // fail here.
    ASSERT_LE(step, 100.0 / 60 + 0.01) << "frame " << i;
    // Counts frames in a row without movement. A pause of 1000 ms is 60 frames, and the limit of
    // 62 below leaves two for rounding to whole frames.
    still = step == 0 ? still + 1 : 0;
    longestStill = std::max(longestStill, still);
    frame2 += g->child(1)->isVisible ? 1 : 0;
    lastX = g->x;
    lastY = g->y;
    ASSERT_GE(g->x, 50);
    ASSERT_LE(g->x, W - 50);
    ASSERT_GE(g->y, 250);
    ASSERT_LE(g->y, H - 280);
  }
  // A pause lasts at most 1000 ms, and the next move starts then.
  EXPECT_LE(longestStill, 62);
  EXPECT_GT(frame2, frames / 5) << "the idle loop runs while it wanders";
}

TEST_F(WalkerTest, TheAvatarWalkingToATargetNeedsBothCoordinates) {
  charge_avatar figure(*app);
  auto g = figure.create(*layer);
  // x is looked at before y, so a point with neither coordinate complains about x.
  struct Case {
    charge_avatar::Point to;
    const char* error;
  } cases[] = {
      {{std::nullopt, 300.f}, "Fatal Error : not found x"},
      {{300.f, std::nullopt}, "Fatal Error : not found y"},
      {{}, "Fatal Error : not found x"},
  };
  for (const Case& c : cases) {
    try {
      figure.move_to_target(c.to);
      // Reached if the call returns without throwing, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const ProgrammingError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // Given both it walks there on the walking frames, facing the target.
  figure.cancel();
  // From (400, 600) to (100, 200) is 300 across and 400 up, so 500 units and 5000 ms: the 200 and
  // 4800 advanced below.
  g->x = 400;
  g->y = 600;
  bool arrived = false;
  figure.move_to_target({100.f, 200.f}, std::nullopt, [&] { arrived = true; });
  EXPECT_EQ(g->xScale, 1);
  clock.advance(200);
  EXPECT_EQ(shown(*g).substr(0, 2), "00") << "the walking frames, not the idle ones";
  clock.advance(4800);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(g->x, 100);
  EXPECT_EQ(shown(*g), "1000");
}

TEST_F(WalkerTest, ACancelledAvatarStandsIdlingWhereItIs) {
  charge_avatar figure(*app);
  auto g = figure.create(*layer);
  figure.cancel();
  const float x = g->x, y = g->y;
  struct Moment {
    // The idle pictures swap every 500 ms. At 30100 ms 60 swaps have passed, so the first shows
    // again, and the unchanged position proves that no wandering resumed in 30 s.
    double at;
    const char* frames;
  } moments[] = {{100, "1000"}, {600, "0100"}, {1100, "1000"}, {1600, "0100"}, {30100, "1000"}};
  double now = 0;
  for (const Moment& m : moments) {
    clock.advance(m.at - now);
    now = m.at;
    EXPECT_EQ(shown(*g), m.frames) << m.at;
    EXPECT_EQ(g->x, x);
    EXPECT_EQ(g->y, y);
  }
  figure.destroy();
  EXPECT_EQ(layer->numChildren(), 0u);
  clock.advance(5000);  // nothing of it runs on
}
