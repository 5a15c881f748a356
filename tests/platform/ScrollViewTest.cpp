// The scrolling list: a clipped window over content that moves with a drag, taps that reach the
// content only without a drag and only inside the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Canvas.hpp"
#include "platform/ScrollView.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

namespace {

struct ScrollViewTest : RuntimeFixture {
  // A list from y 200, 400 high, over content 1000 high: one entry every 100, tapped ones counted.
  ScrollView list{rt.display, nullptr, 20, 200, 600, 400};
  std::vector<int> tapped;
  Connections held;

  ScrollViewTest() {
    list.setScrollHeight(1000);
    for (int i = 0; i < 10; ++i) {
      auto entry = rt.display.newRect(&list.content(), 0, static_cast<float>(i) * 100, 600, 90);
      entry->setFillColor(200, 60, 60);
      held += list.addTapListener(*entry, [this, i](const TapEvent&) {
        tapped.push_back(i);
        return true;
      });
    }
  }
  void drag(float x, float from, float to) {
    rt.pointerDown(x, from);
    for (int step = 1; step <= 10; ++step) rt.pointerMove(x, from + (to - from) * static_cast<float>(step) / 10);
    rt.pointerUp(x, to);
  }
  void tap(float x, float y) {
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
  }
  Uint32 pixel(Canvas& canvas, int x, int y) {
    return static_cast<const Uint32*>(canvas.surface()->pixels)[y * canvas.surface()->pitch / 4 + x] & 0xffffff;
  }
};

}  // namespace

TEST_F(ScrollViewTest, DraggingMovesTheContentWithinItsRange) {
  struct Case {
    float from, to, expected;
  };
  const Case cases[] = {
      {500, 300, 200},   // up by 200
      {500, 100, 600},   // past the end: stops where the last 400 show
      {300, 700, 200},   // back down by 400
      {300, 900, 0},     // past the top
      {300, 310, 0},     // within the tap slop: no drag at all
  };
  for (const Case& c : cases) {
    drag(100, c.from, c.to);
    EXPECT_EQ(list.scrollY(), c.expected) << c.from << " → " << c.to;
  }
  list.setScrollHeight(300);
  EXPECT_EQ(list.scrollY(), 0) << "content shorter than the window does not scroll";
  drag(100, 500, 200);
  EXPECT_EQ(list.scrollY(), 0);
}

TEST_F(ScrollViewTest, ATapReachesTheEntryUnderItOnlyWithoutADragAndInsideTheWindow) {
  tap(100, 250);  // entry 0
  list.scrollTo(250);
  tap(100, 250);  // content y 300: entry 3
  EXPECT_EQ(tapped, (std::vector<int>{0, 3}));
  // Pressed on entry 3, carried away and brought back: a drag, not a tap.
  rt.pointerDown(100, 250);
  rt.pointerMove(100, 350);
  rt.pointerMove(100, 250);
  rt.pointerUp(100, 250);
  // Entry 1 lies above the window now: a tap where it would be reaches nothing of the list.
  tap(100, 150);
  EXPECT_EQ(tapped, (std::vector<int>{0, 3}));
}

TEST_F(ScrollViewTest, NothingOfTheContentShowsOutsideTheWindow) {
  list.scrollTo(150);
  Canvas canvas(640, 1136);
  canvas.paint(rt);
  EXPECT_EQ(pixel(canvas, 100, 210), 0xc83c3cu) << "inside: content y 160, entry 1";
  EXPECT_EQ(pixel(canvas, 100, 195), 0u) << "above the window: entry 1's top part is cut";
  EXPECT_EQ(pixel(canvas, 100, 610), 0u) << "below the window: entry 5 is cut";
  EXPECT_EQ(pixel(canvas, 100, 595), 0xc83c3cu) << "entry 5 inside the window";
}
