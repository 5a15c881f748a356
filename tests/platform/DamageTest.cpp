// Drawing only what changed: which change damages which part of the screen, a screen drawn
// change after change, in parts, shows the same pixels as one drawn whole, and the copies that
// stand in for blending show what blending would.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Canvas.hpp"
#include "support/Fixture.hpp"
#include "support/Screen.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

namespace {

const Bounds kScreen{0, 0, 640, 1136};

// A still screen: a backdrop, a box, a far box, a picture, a text, a group holding a square,
// a stopped spinner, and a box lying wholly off the screen.
struct Shown {
  std::shared_ptr<Rect> backdrop, box, far, square, outside;
  std::shared_ptr<Image> picture;
  std::shared_ptr<Text> label;
  std::shared_ptr<Group> group;
  std::shared_ptr<Spinner> spinner;

  Shown(Runtime& rt) {
    auto& d = rt.display;
    backdrop = d.newRect(nullptr, 0, 0, 640, 1136);
    backdrop->setFillColor(20, 20, 60);
    box = d.newRect(nullptr, 100, 100, 50, 40);
    box->setFillColor(200, 0, 0);
    far = d.newRect(nullptr, 400, 800, 30, 30);
    picture = d.newImage(nullptr, *rt.files.resolve(Base::Resource, "Images/story/next.png"), 300, 300);
    label = d.newText(nullptr, "あ", 100, 600, 30);
    group = d.newGroup();
    square = d.newRect(group.get(), 500, 100, 20, 20);
    spinner = d.newSpinner(nullptr, 200, 200, 40, 40);
    outside = d.newRect(nullptr, -300, 100, 50, 50);
  }
};

struct DamageTest : RuntimeFixture {
  DamageTracker tracker;

  Damage look() {
    std::vector<Appearance> now;
    survey(rt.display.stage(), rt.appMillis(), kScreen, now);
    return tracker.update(std::move(now), kScreen);
  }
};

// The whole pixels round a box that drawing it may touch: one more on each side.
Bounds around(Bounds b) { return {std::floor(b.xMin) - 1, std::floor(b.yMin) - 1, std::ceil(b.xMax) + 1, std::ceil(b.yMax) + 1}; }

Bounds united(Bounds a, const Bounds& b) {
  a.merge(b);
  return a;
}

}  // namespace

TEST_F(DamageTest, EachChangeDamagesTheOldAndNewPlaceOfWhatChanged) {
  const Bounds box{99, 99, 151, 141}, far{399, 799, 431, 831}, picture{299, 299, 341, 341};
  struct Case {
    const char* change;
    std::function<void(Shown&, Runtime&)> apply;
    std::function<std::vector<Bounds>(Shown&)> expected;  // empty: nothing to draw
    bool full = false;
  } cases[] = {
      {"nothing", [](Shown&, Runtime&) {}, [](Shown&) { return std::vector<Bounds>{}; }},
      {"moved by 10", [](Shown& s, Runtime&) { s.box->x += 10; }, [&](Shown&) { return std::vector{Bounds{99, 99, 161, 141}}; }},
      {"moved by less than a pixel", [](Shown& s, Runtime&) { s.box->x += 0.4f; },
       [](Shown&) { return std::vector<Bounds>{}; }},
      {"faded", [](Shown& s, Runtime&) { s.box->alpha = 128; }, [&](Shown&) { return std::vector{box}; }},
      {"coloured", [](Shown& s, Runtime&) { s.box->setFillColor(0, 200, 0); }, [&](Shown&) { return std::vector{box}; }},
      {"outlined", [](Shown& s, Runtime&) { s.box->strokeWidth = 4; }, [](Shown&) { return std::vector{Bounds{97, 97, 153, 143}}; }},
      {"hidden", [](Shown& s, Runtime&) { s.box->isVisible = false; }, [&](Shown&) { return std::vector{box}; }},
      {"removed", [](Shown& s, Runtime&) { s.box->removeSelf(); }, [&](Shown&) { return std::vector{box}; }},
      {"added", [](Shown&, Runtime& rt) { rt.display.newRect(nullptr, 100, 100, 50, 40); },
       [&](Shown&) { return std::vector{box}; }},
      {"widened", [](Shown& s, Runtime&) { s.box->xScale = 2; }, [](Shown&) { return std::vector{Bounds{74, 99, 176, 141}}; }},
      {"turned", [](Shown& s, Runtime&) { s.box->rotation = 90; }, [](Shown&) { return std::vector{Bounds{99, 94, 151, 146}}; }},
      {"tinted", [](Shown& s, Runtime&) { s.picture->tint = {128, 128, 128, 255}; },
       [&](Shown&) { return std::vector{picture}; }},
      {"text changed",
       [](Shown& s, Runtime&) {
         s.label->params = json::array({s.label->contentBounds().xMin, s.label->contentBounds().yMin,
                                        s.label->contentBounds().xMax, s.label->contentBounds().yMax});
         s.label->setText("あいう");
       },
       [](Shown& s) {
         const json& b = s.label->params;
         return std::vector{united(around({b[0], b[1], b[2], b[3]}), around(s.label->contentBounds()))};
       }},
      {"group moved", [](Shown& s, Runtime&) { s.group->x += 10; s.group->y += 10; },
       [](Shown&) { return std::vector{Bounds{499, 99, 521, 121}, Bounds{509, 109, 531, 131}}; }},
      {"group faded", [](Shown& s, Runtime&) { s.group->alpha = 100; },
       [](Shown&) { return std::vector{Bounds{499, 99, 521, 121}}; }},
      {"spinner started", [](Shown& s, Runtime&) { s.spinner->start(); },
       [](Shown&) { return std::vector{Bounds{199, 199, 241, 241}}; }},
      {"two far apart", [](Shown& s, Runtime&) { s.box->alpha = 10; s.far->alpha = 10; },
       [&](Shown&) { return std::vector{box, far}; }},
      {"moved off the screen", [](Shown& s, Runtime&) { s.box->x = -500; }, [&](Shown&) { return std::vector{box}; }},
      {"changed off the screen", [](Shown& s, Runtime&) { s.outside->setFillColor(1, 2, 3); s.outside->y += 50; },
       [](Shown&) { return std::vector<Bounds>{}; }},
      {"brought to the front", [](Shown& s, Runtime&) { s.box->toFront(); }, [](Shown&) { return std::vector<Bounds>{}; },
       true},
      {"most of the screen", [](Shown& s, Runtime&) { s.backdrop->setFillColor(0, 0, 0); },
       [](Shown&) { return std::vector<Bounds>{}; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    tracker = DamageTracker();
    Shown scene(rt);
    EXPECT_TRUE(look().full);  // the first look draws everything
    c.apply(scene, rt);
    const Damage d = look();
    EXPECT_EQ(d.full, c.full);
    const std::vector<Bounds> want = c.expected(scene);
    ASSERT_EQ(d.areas.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(d.areas[i].xMin, want[i].xMin, 1) << i;
      EXPECT_NEAR(d.areas[i].yMin, want[i].yMin, 1) << i;
      EXPECT_NEAR(d.areas[i].xMax, want[i].xMax, 1) << i;
      EXPECT_NEAR(d.areas[i].yMax, want[i].yMax, 1) << i;
    }
    for (auto& child : std::vector(rt.display.stage().children())) child->removeSelf();
  }
}

// A picture drawn scaled comes out differently when a clip cuts it, so an area reaching into it
// takes it whole; and the next look after lost pixels draws all.
TEST_F(DamageTest, AScaledPictureTouchedByAChangeIsDrawnWholeAndLostPixelsDrawAll) {
  auto big = rt.display.newImage(nullptr, *rt.files.resolve(Base::Resource, "Images/story/next.png"), 0, 0);
  big->x = 200;
  big->y = 200;
  big->xScale = big->yScale = 3;  // 140..260 across and down
  auto box = rt.display.newRect(nullptr, 250, 250, 20, 20);
  look();
  box->x += 5;
  Damage d = look();
  ASSERT_EQ(d.areas.size(), 1u);
  EXPECT_EQ(d.areas[0].xMin, 139);
  EXPECT_EQ(d.areas[0].yMin, 139);
  EXPECT_EQ(d.areas[0].xMax, 276);
  EXPECT_EQ(d.areas[0].yMax, 271);
  tracker.invalidate();
  EXPECT_TRUE(look().full);
  EXPECT_TRUE(look().empty());
}

// Change after change, drawn only where it changed, the screen shows what a whole drawing shows:
// pictures straight, scaled and turned, texts, outlined and round shapes, a spinner, a faded
// group, additions, removals and a change of order.
TEST_F(DamageTest, DrawnInPartsTheScreenIsTheSameAsDrawnWhole) {
  auto& d = rt.display;
  auto file = [&](const char* name) { return *rt.files.resolve(Base::Resource, name); };
  d.newImage(nullptr, file("Images/bg.png"));
  auto icon = d.newImage(nullptr, file("Images/doll/11-1.png"), 100, 300);
  auto tilted = d.newImage(nullptr, file("Images/doll/12-1.png"), 300, 500);
  tilted->rotation = 5;
  auto scaled = d.newImage(nullptr, file("Images/doll/13-1.png"), 420, 120);
  scaled->xScale = scaled->yScale = 0.8f;
  auto label = d.newText(nullptr, "二日目の一時間目は、数学。", 40, 900, 26);
  label->setFillColor(50, 50, 50);
  auto card = d.newRoundedRect(nullptr, 60, 700, 300, 120, 20);
  card->setFillColor(255, 240, 240, 200);
  card->strokeWidth = 6;
  card->setStrokeColor(230, 120, 160);
  auto group = d.newGroup();
  auto dot = d.newCircle(group.get(), 500, 600, 40);
  dot->setFillColor(90, 160, 255);
  auto spinner = d.newSpinner(nullptr, 500, 950, 80, 80);
  spinner->start();
  // A list cut to its window, whose content runs past it.
  auto window = d.newGroup();
  window->x = 40;
  window->y = 400;
  window->clip = Bounds{0, 0, 200, 150};
  auto scrolled = d.newGroup(window.get());
  d.newRect(scrolled.get(), 20, -60, 160, 300)->setFillColor(240, 200, 40);

  const std::function<void()> steps[] = {
      [&] { icon->x += 7.3f; },
      [&] { icon->y += 0.4f; },
      [&] { tilted->x -= 13; },
      [&] { tilted->rotation = 40; },
      [&] { icon->x = 430; icon->y = 140; },  // across the scaled picture
      [&] { scaled->xScale = scaled->yScale = 1.3f; },
      [&] { label->setText("二日目の二時間目は、英語。"); },
      [&] { card->setFillColor(200, 255, 200, 120); card->x += 3; },
      [&] { group->alpha = 120; dot->x -= 20; },
      [&] { icon->tint = {150, 150, 255, 255}; },
      [&] { tilted->toFront(); icon->x = 320; icon->y = 520; },
      [&] { d.newRect(group.get(), 10, 1000, 200, 30)->setFillColor(0, 0, 0, 128); },
      [&] { scaled->removeSelf(); },
      [&] { group->isVisible = false; },
      [&] { spinner->stop(); tilted->x = -40; },
      [&] { scrolled->y -= 45; },
      [&] { window->clip = Bounds{0, 20, 180, 120}; },
  };
  Canvas parts(640, 1136);
  parts.paint(rt);
  int step = 0;
  for (const auto& change : steps) {
    SCOPED_TRACE("step " + std::to_string(++step));
    change();
    clock.advance(100);
    parts.paint(rt);
    Canvas whole(640, 1136);
    whole.paint(rt);
    EXPECT_EQ(testing_support::pixelDifference(parts.surface(), whole.surface()), "");
  }
}

// An opaque picture is copied rather than blended only at full alpha: faded, it lets what lies
// below show through as any picture does.
TEST_F(DamageTest, AFadedOpaquePictureStillShowsWhatLiesBelow) {
  auto under = rt.display.newRect(nullptr, 0, 0, 640, 1136);
  under->setFillColor(255, 0, 0);
  auto backdrop = rt.display.newImage(nullptr, *rt.files.resolve(Base::Resource, "Images/bg.png"));
  auto pixel = [&] {
    Canvas canvas(640, 1136);
    canvas.paint(rt);
    return static_cast<const Uint32*>(canvas.surface()->pixels)[300 * canvas.surface()->pitch / 4 + 300];
  };
  const Uint32 opaque = pixel();
  backdrop->alpha = 128;
  const Uint32 faded = pixel();
  for (int shift : {16, 8, 0}) {
    const int below = shift == 16 ? 255 : 0, own = static_cast<int>((opaque >> shift) & 0xff);
    EXPECT_NEAR(static_cast<int>((faded >> shift) & 0xff), (below + own) / 2, 3) << shift;
  }
}
