/*
 * Builds real sentences, digit rows, images and buttons on the display, then reads back their
 * bounds, alpha and tint. Fades, downloads and other timed effects move only when a test advances
 * the clock. Where a picture of known size is needed, a rectangle is drawn and captured to a PNG.
 * Several tests also check lifetime: letting go of a sentence or of a button's connections must
 * end its effects while the display objects are still there to look at.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "Module/display.hpp"
#include "Module/btn.hpp"
#include "Module/number.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

using UiKitTest = AppFixture;

TEST_F(UiKitTest, SentenceFadesCharacterByCharacterAndShowsAtOnce) {
  int listened = 0;
  SentenceOptions o;
  o.text = "あいう";
  o.time = 100;
  o.listener = [&] { ++listened; };
  auto s = newSentence(*app, o);
  ASSERT_EQ(s->characters(), 3u);
  // With 100 ms a character, the first is done at 100, the second is halfway at 150 and the third
  // starts at 200.
  clock.advance(150);  // the second character is fading
  const auto& chars = s->group()->children();
  EXPECT_FLOAT_EQ(chars[0]->alpha, 255);
  EXPECT_GT(chars[1]->alpha, 0);
  EXPECT_LT(chars[1]->alpha, 255);
  EXPECT_FLOAT_EQ(chars[2]->alpha, 0);
  s->show();
  for (auto& c : chars) EXPECT_FLOAT_EQ(c->alpha, 255);
  clock.advance(1000);
  // The extra second would bring out a second call from a fade that show() had left running.
  EXPECT_EQ(listened, 1);
  EXPECT_TRUE(s->finished());
}

TEST_F(UiKitTest, SentenceStopsWritingWhenItGoes) {
  int listened = 0;
  SentenceOptions o;
  o.text = "あいう";
  o.time = 100;
  o.listener = [&] { ++listened; };
  auto s = newSentence(*app, o);
  // Holding the group separately keeps the characters readable after the sentence itself is
  // destroyed.
  const auto group = s->group();
  clock.advance(150);
  s.reset();
  clock.advance(1000);
  // The third character was due at 200 ms, after the sentence went, so it must stay invisible, and
  // the listener must not hear of an ending that never came.
  EXPECT_FLOAT_EQ(group->child(2)->alpha, 0);
  EXPECT_EQ(listened, 0);
}

TEST_F(UiKitTest, SentenceWrapsAtItsWidthAndAtLineBreaks) {
  SentenceOptions o;
  o.text = "あいうえおかきくけこ\nさ";
  o.width = 120;
  o.fontSize = 30;
  auto s = newSentence(*app, o);
  std::set<float> rows;
  for (auto& c : s->group()->children()) {
    // The width is 120; one more unit is allowed for rounding.
    EXPECT_LE(c->contentBounds().xMax, 121);
    // Characters on a line share their top edge, so the number of different values is the number
    // of lines.
    rows.insert(c->contentBounds().yMin);
  }
  EXPECT_GE(rows.size(), 3u);
}

TEST_F(UiKitTest, SentenceLinesPartBetweenPhrases) {
  SentenceOptions o;
  o.text = "これからよろしく。";
  o.fontSize = 26;
  // Room for "これからよろし": the phrase "よろしく。" goes whole to the next line.
  float room = 1;
  // Seven characters are measured in the font in use, with 1 to spare for rounding, so the test
  // does not depend on fixed glyph widths.
  for (const char* ch : {"こ", "れ", "か", "ら", "よ", "ろ", "し"}) room += rt.display.fonts().measure(ch, 26, false);
  o.width = room;
  auto s = newSentence(*app, o);
  const auto& chars = s->group()->children();
  ASSERT_EQ(chars.size(), 9u);
  // Index 4 is the "よ" that opens the second phrase. The line has room for three of its
  // characters, yet all five must stand lower than the first line.
  for (std::size_t i = 0; i < chars.size(); ++i)
    EXPECT_EQ(chars[i]->contentBounds().yMin > chars[0]->contentBounds().yMin, i >= 4) << i;
  EXPECT_FLOAT_EQ(chars[4]->contentBounds().xMin, chars[0]->contentBounds().xMin);
}

TEST_F(UiKitTest, DigitAndIconRowsAreCentredAndRedrawn) {
  // A resource folder of its own, with digit pictures 20 wide.
  testing_support::TempDir res;
  std::filesystem::create_directories(res.path() / "number");
  auto square = rt.display.newRect(nullptr, 0, 0, 20, 30);
  // The pictures are drawn with the fixture's runtime; a second one is then started with this
  // folder as its resources.
  for (const char* d : {"0", "1", "2"}) ASSERT_TRUE(rt.capture(*square, res.path() / "number" / (std::string(d) + ".png")));
  auto s = testing_support::testSettings(dir.path() / "other");
  s.resources = res.path();
  platform::Runtime rt2(s);
  App app2(rt2, "");
  Digits digits(app2, nullptr, "120", "number", 100, 50, -3);
  const auto b = digits.group()->contentBounds();
  EXPECT_NEAR(b.width(), 58, 0.5);  // 20 + 19 + 19: each next picture 1 over the previous one
  EXPECT_NEAR((b.xMin + b.xMax) / 2, 100, 0.5);
  digits.text("7");  // no picture for 7: nothing drawn, nothing breaks
  EXPECT_FLOAT_EQ(digits.group()->contentBounds().width(), 0);
  // A count of 0 is a valid start and draws nothing.
  IconRow icons(app2, nullptr, "number/1.png", 0, -5);
  EXPECT_FLOAT_EQ(icons.group()->contentBounds().width(), 0);
  icons.text(5);
  // Five icons of 20 with four gaps of -5 between them make 100 - 20 = 80.
  EXPECT_NEAR(icons.group()->contentBounds().width(), 5 * 20 - 4 * 5, 0.5);
}

TEST_F(UiKitTest, ImagesByPathLocalPrefixAndUnsafePaths) {
  auto a = newImage(*app, nullptr, "Images/still/1/1.jpg");
  auto b = newImage(*app, nullptr, "local://Images/still/1/1.jpg");
  EXPECT_GT(a->width(), 0);
  EXPECT_FLOAT_EQ(a->width(), b->width());
  // A path that climbs out of the resource folder gives an image of no width, and no exception.
  EXPECT_FLOAT_EQ(newImage(*app, nullptr, "../../etc/passwd")->width(), 0);
}

TEST_F(UiKitTest, RemotePicturesDownloadOnceAndFillTheirPlaceholder) {
  int fetches = 0;
  const auto pictureFile = dir.path() / "remote.png";
  auto square = rt.display.newRect(nullptr, 0, 0, 40, 20);
  ASSERT_TRUE(rt.capture(*square, pictureFile));
  // Needed only for the capture, so it is taken off the stage again.
  square->removeSelf();
  std::ifstream in(pictureFile, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([&](const platform::HttpRequest& r) {
    ++fetches;
    platform::HttpResponse a;
    // The 404 answer carries the same picture bytes and no transport error, so the status alone
    // must keep it from being shown.
    a.status = r.url.ends_with("gone.png") ? 404 : 200;
    a.isError = false;
    a.body = bytes;
    return std::pair{a, 30.0};
  }));
  auto first = newImage(*app, nullptr, "http://127.0.0.1:9/assets/p.png", platform::Base::Resource, 10, 10);
  // Requested before the first answer is in, so both images have to share one download.
  auto second = newImage(*app, nullptr, "http://127.0.0.1:9/assets/p.png", platform::Base::Resource, 0, 0);
  first->x = 300;  // moved: the picture is centred on the new place
  EXPECT_EQ(first->kind(), platform::Kind::Group);
  clock.advance(100);
  EXPECT_EQ(fetches, 1);
  // The picture is 40 wide and centred on x = 300, so its left edge is at 280; the 10 by 10 of the
  // placeholder no longer counts.
  EXPECT_NEAR(first->contentBounds().xMin, 280, 0.5);
  EXPECT_NEAR(second->contentBounds().width(), 40, 0.5);
  auto again = newImage(*app, nullptr, "http://127.0.0.1:9/assets/p.png");
  // Once the file has been fetched the image is made directly, with no placeholder group around
  // it.
  EXPECT_EQ(again->kind(), platform::Kind::Image);
  EXPECT_EQ(fetches, 1);
  auto gone = newImage(*app, nullptr, "http://127.0.0.1:9/assets/gone.png");
  clock.advance(100);
  EXPECT_EQ(static_cast<platform::Group&>(*gone).numChildren(), 0u);
}

TEST_F(UiKitTest, PushButtonsReactUpToTenOutsideThePictureAndDarkenWhilePressed) {
  int taps = 0;
  PushImageOptions o;
  o.image = "Images/story/next.png";
  o.x = 100;
  o.y = 100;
  o.action = [&] { ++taps; };
  // Holds the button's touch connections; the button reacts only as long as these are kept.
  platform::Connections held;
  auto button = newPushImage(*app, o, held);
  auto& picture = static_cast<platform::Image&>(*button->child(0));
  const auto b = picture.contentBounds();
  ASSERT_GT(b.width(), 0);
  // 9 outside the corner in both directions lies within the margin of ten; the later press at 12
  // does not.
  rt.pointerDown(b.xMin - 9, b.yMin - 9);
  EXPECT_EQ(picture.tint.r, 180);
  rt.pointerUp(b.xMin - 9, b.yMin - 9);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(picture.tint.r, 255);
  rt.pointerDown(b.xMin - 12, b.yMin - 12);
  rt.pointerUp(b.xMin - 12, b.yMin - 12);
  EXPECT_EQ(taps, 1);
  // Its owner let go of it: the button answers no more.
  held.clear();
  rt.pointerDown(b.xMin - 9, b.yMin - 9);
  rt.pointerUp(b.xMin - 9, b.yMin - 9);
  EXPECT_EQ(taps, 1);
  // After release the press must not even darken the picture, not merely skip the action.
  EXPECT_EQ(picture.tint.r, 255);
}
