#include <SDL.h>
#include <gtest/gtest.h>

#include <array>

#include "platform/Painter.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using DisplayTest = RuntimeFixture;

TEST_F(DisplayTest, TopLeftPlacementAndReferencePoints) {
  auto r = rt.display.newRect(nullptr, 10, 20, 100, 50);
  EXPECT_FLOAT_EQ(r->x, 60);
  EXPECT_FLOAT_EQ(r->y, 45);
  r->setReferencePoint(ReferencePoint::TopLeft);
  EXPECT_FLOAT_EQ(r->x, 10);
  EXPECT_FLOAT_EQ(r->y, 20);
  r->xScale = 2;  // scaling about the top-left corner keeps it in place
  const Bounds b = r->contentBounds();
  EXPECT_FLOAT_EQ(b.xMin, 10);
  EXPECT_FLOAT_EQ(b.xMax, 210);
  auto g = rt.display.newGroup();
  auto child = rt.display.newRect(g.get(), 0, 0, 200, 100);
  g->setReferencePoint(ReferencePoint::Center);
  g->xScale = g->yScale = 0.5f;
  const Bounds gb = child->contentBounds();
  EXPECT_FLOAT_EQ(gb.xMin, 50);
  EXPECT_FLOAT_EQ(gb.yMax, 75);
}

TEST_F(DisplayTest, TouchesGoTopmostFirstUntilHandled) {
  std::vector<std::string> order;
  auto below = rt.display.newRect(nullptr, 0, 0, 100, 100);
  auto above = rt.display.newRect(nullptr, 0, 0, 100, 100);
  auto belowTap = below->addTapListener([&](const TapEvent&) { order.push_back("below"); return true; });
  auto aboveTap = above->addTapListener([&](const TapEvent&) { order.push_back("above"); return false; });
  EXPECT_TRUE(rt.pointerDown(50, 50));
  rt.pointerUp(50, 50);
  EXPECT_EQ(order, (std::vector<std::string>{"above", "below"}));
  aboveTap.disconnect();
  auto handlingTap = above->addTapListener([&](const TapEvent&) { order.push_back("above-handles"); return true; });
  order.clear();
  rt.pointerDown(50, 50);
  rt.pointerUp(50, 50);
  EXPECT_EQ(order, std::vector<std::string>{"above-handles"});
}

// An object that blocks touches takes them, after its own listeners, whether or not they handle them.
TEST_F(DisplayTest, AnObjectThatBlocksTouchesKeepsThemFromWhatLiesBelow) {
  const struct {
    const char* what;
    bool blocks, listens;
    int aboveCalls, belowCalls;  // for one tap: two touch phases and the tap
  } cases[] = {
      {"neither blocks nor listens", false, false, 0, 3},
      {"listens without handling", false, true, 3, 3},
      {"blocks without listening", true, false, 0, 0},
      {"blocks and listens without handling", true, true, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto layer = rt.display.newGroup();
    int above = 0, below = 0;
    auto lower = rt.display.newRect(layer.get(), 0, 0, 100, 100);
    Connections held;
    held += lower->addTouchListener([&](const TouchEvent&) { return ++below < 0; });
    held += lower->addTapListener([&](const TapEvent&) { return ++below < 0; });
    auto upper = rt.display.newRect(layer.get(), 0, 0, 100, 100);
    upper->value = "upper";
    upper->blocksTouches = c.blocks;
    if (c.listens) {
      held += upper->addTouchListener([&](const TouchEvent&) { return ++above < 0; });
      held += upper->addTapListener([&](const TapEvent&) { return ++above < 0; });
    }
    rt.pointerDown(50, 50);
    rt.pointerUp(50, 50);
    EXPECT_EQ(above, c.aboveCalls);
    EXPECT_EQ(below, c.belowCalls);
    EXPECT_EQ(findByValue(rt.display.stagePtr(), "upper") != nullptr, c.blocks || c.listens);
    layer->removeSelf();
  }
}

TEST_F(DisplayTest, InvisibleObjectsTakeTouchesOnlyWhenHitTestable) {
  int taps = 0;
  auto area = rt.display.newRect(nullptr, 0, 0, 100, 100);
  auto tap = area->addTapListener([&](const TapEvent&) { ++taps; return true; });
  area->alpha = 0;
  rt.pointerDown(10, 10);
  rt.pointerUp(10, 10);
  EXPECT_EQ(taps, 0);
  area->isHitTestable = true;
  rt.pointerDown(10, 10);
  rt.pointerUp(10, 10);
  EXPECT_EQ(taps, 1);
  area->value = "button";
  EXPECT_EQ(findByValue(rt.display.stagePtr(), "button"), area);
  area->isVisible = false;
  area->isHitTestable = false;
  EXPECT_EQ(findByValue(rt.display.stagePtr(), "button"), nullptr);
}

TEST_F(DisplayTest, ARemovedObjectIsGoneForTouchesAndListenersMayRemoveIt) {
  auto g = rt.display.newGroup();
  auto r = rt.display.newRect(g.get(), 0, 0, 100, 100);
  int taps = 0;
  auto tap = r->addTapListener([&](const TapEvent& e) {
    ++taps;
    e.target->removeSelf();  // removing the tapped object inside its own listener is safe
    return true;
  });
  std::weak_ptr<Rect> weak = r;
  r.reset();
  rt.pointerDown(10, 10);
  rt.pointerUp(10, 10);
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(tap.connected());  // removal ended the listener
  EXPECT_EQ(g->numChildren(), 0u);
  EXPECT_FALSE(rt.pointerDown(10, 10));
}

TEST_F(DisplayTest, TextWrapsBetweenCharactersAndKeepsItsCornerWhenChanged) {
  auto t = rt.display.newText(nullptr, "あいうえおかきくけこさしすせそ", 0, 0, 30, false, 100);
  EXPECT_GT(t->lines().size(), 3u);
  for (auto& line : t->lines()) EXPECT_LE(rt.display.fonts().measure(line, 30, false), 100.f);
  auto single = rt.display.newText(nullptr, "名前", 40, 40, 24);
  single->setReferencePoint(ReferencePoint::TopLeft);
  single->setText("ずっと長い名前");
  EXPECT_NEAR(single->contentBounds().xMin, 40, 0.01);
  EXPECT_NEAR(single->contentBounds().yMin, 40, 0.01);
}

TEST_F(DisplayTest, AMissingPictureGivesAnEmptyImageAndOneLogLine) {
  std::vector<std::string> lines;
  rt.log.setSink([&](const std::string& l) { lines.push_back(l); });
  auto img = rt.display.newImage(nullptr, "/nonexistent/picture.png", 5, 5);
  ASSERT_NE(img, nullptr);
  EXPECT_FLOAT_EQ(img->width(), 0);
  EXPECT_EQ(lines.size(), 1u);
  clock.draw();  // drawing it is harmless
}

TEST_F(DisplayTest, WrappingKeepsClosingPunctuationOffTheStartOfALine) {
  // Find a width at which "？" would be the first character of the second line.
  const std::string text = "いいですか？";
  const float upToKa = rt.display.fonts().measure("いいですか", 30, false);
  auto t = rt.display.newText(nullptr, text, 0, 0, 30, false, upToKa + 1);
  ASSERT_EQ(t->lines().size(), 1u);
  EXPECT_EQ(t->lines()[0], text);
  auto plain = rt.display.newText(nullptr, "いいですかね", 0, 0, 30, false, upToKa + 1);
  EXPECT_EQ(plain->lines().size(), 2u);
}

// What the tap game leaves for the roulette: its screen saved on white, cut to the screen although
// its walls reach beyond it, and read anew when saved again under the same name.
TEST_F(DisplayTest, ACaptureCutToTheScreenIsReadAnewWhenSavedAgain) {
  const float W = rt.display.width(), H = rt.display.height();
  auto group = rt.display.newGroup();
  // An invisible wall reaching far beyond the screen on every side.
  rt.display.newRect(group.get(), -200, -200, W + 400, H + 400)->isVisible = false;
  auto mark = rt.display.newRect(group.get(), 100, 100, 50, 50);
  mark->setFillColor(200, 0, 0);
  const auto file = dir.path() / "screen.jpg";
  const auto pixel = [](const std::shared_ptr<Picture>& p, int x, int y) {
    const auto* row = static_cast<const Uint8*>(p->surface()->pixels) + y * p->surface()->pitch;
    const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    return std::array<int, 3>{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
  };
  const auto red = [](std::array<int, 3> c) { return c[0] > 150 && c[1] < 60 && c[2] < 60; };
  const auto white = [](std::array<int, 3> c) { return c[0] > 240 && c[1] > 240 && c[2] > 240; };
  ASSERT_TRUE(rt.capture(*group, file, {.background = {255, 255, 255, 255}, .screenOnly = true}));
  const auto first = rt.display.loadPicture(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), static_cast<int>(W));
  EXPECT_EQ(first->height(), static_cast<int>(H));
  EXPECT_TRUE(red(pixel(first, 125, 125)));
  EXPECT_TRUE(white(pixel(first, 300, 300))) << "nothing drawn there: the background";
  mark->x = 400;
  ASSERT_TRUE(rt.capture(*group, file, {.background = {255, 255, 255, 255}, .screenOnly = true}));
  const auto second = rt.display.loadPicture(file);
  EXPECT_NE(second, first);
  EXPECT_TRUE(white(pixel(second, 125, 125)));
  EXPECT_TRUE(red(pixel(second, 400, 125)));
}

// Past the budget the kept pictures that nothing shows go least recently loaded first, so the one
// a screen keeps loading again (a portrait on every line) is not decoded anew each time.
TEST_F(DisplayTest, PastTheBudgetTheLeastRecentlyLoadedPicturesGoFirst) {
  // Each 1024 × 1024 picture decodes to 4 MiB: the fifth passes the budget of four.
  const int side = 1024;
  ASSERT_EQ(4u * side * side * 4, Display::kPictureBudget);
  SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(plain);
  for (const char* name : {"a", "b", "c", "d", "e"})
    ASSERT_TRUE(savePicture(plain, dir.path() / (std::string(name) + ".png")));
  SDL_FreeSurface(plain);
  const auto load = [&](const char* name) { return rt.display.loadPicture(dir.path() / (std::string(name) + ".png")); };
  const std::weak_ptr<Picture> a = load("a");
  const std::weak_ptr<Picture> b = load("b");
  load("c");
  load("d");
  EXPECT_EQ(load("a"), a.lock()) << "kept while within the budget";
  load("e");  // past it: trimmed to half, the oldest loads first
  EXPECT_FALSE(a.expired()) << "loaded last before the trim";
  EXPECT_TRUE(b.expired());
}
