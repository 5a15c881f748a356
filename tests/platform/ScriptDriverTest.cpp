/*
 * Plays short scripts through ScriptDriver against a test runtime and checks the error text, the
 * effect on controls, alerts, scenes and listeners, and the time used. A script is first loaded,
 * which finds mistakes in its form, and then run, which finds commands that meet nothing. The
 * driver moves the fixture's clock, so waits, drags and timers share one time, and a timer set
 * before a script fires while the script waits.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ScriptDriver.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

struct ScriptTest : RuntimeFixture {
  ScriptDriver driver{rt, clock};
  // Gives the first error of loading or running, or nothing on success. The "s" is the script's
  // name, which heads each message, as in "s:2: ...".
  std::optional<std::string> play(const std::string& text) {
    if (auto err = driver.load(text, "s")) return err;
    return driver.run();
  }
};

TEST_F(ScriptTest, ParseErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"wait 10\njump 3", "s:2: unknown command \"jump\""},
      {"wait soon", "s:1: wait: not a number: soon"},
      {"tap 1", "s:1: tap takes 2 argument(s)"},
      {"drag 1 2 3", "s:1: drag takes 4 argument(s)"},
      {"drag 1 2 3 up", "s:1: drag: coordinates must be numbers"},
      {"repeat 2\nwait 1", "s:1: repeat without end"},
      {"end", "s:1: end without repeat"},
      {"until-scene a", "s:1: until-scene outside repeat"},
      {"until-file a", "s:1: until-file outside repeat"},
      {"wheel up", "s:1: wheel: not a number: up"},
      {"key", "s:1: key takes 1 argument(s)"},
  };
  // A script that loads by mistake gives "" here and fails the comparison, with the script
  // printed.
  for (const Case& c : cases) EXPECT_EQ(driver.load(c.script, "s").value_or(""), c.error) << c.script;
}

TEST_F(ScriptTest, TapsAndAlertsThatMeetNothingFail) {
  EXPECT_EQ(play("# nothing on screen\ntap 10 10").value_or(""), "s:2: tap 10 10 hit nothing");
  EXPECT_EQ(play("drag 10 10 10 300").value_or(""), "s:1: drag from 10 10 hit nothing");
  EXPECT_EQ(play("tapvalue play").value_or(""), "s:1: no control carrying \"play\"");
  // The forms with a question mark pass over a control or alert that is not there.
  EXPECT_FALSE(play("tapvalue? play\nalert? 1").has_value());
  EXPECT_EQ(play("alert 1").value_or(""), "s:1: no alert is open");
  // The alert stays open through the failing commands below, as each of them names it in its
  // message.
  rt.native.showAlert("☆確認☆", "本当に？", {"はい", "いいえ"});
  EXPECT_EQ(play("tap 5 5").value_or(""), "s:1: tap: an alert is open (\"☆確認☆\")");
  EXPECT_EQ(play("alert 3").value_or(""), "s:1: alert \"☆確認☆\" has no button 3");
  EXPECT_EQ(play("expect-alert ☆違う☆").value_or(""), "s:1: expected alert \"☆違う☆\", showing \"☆確認☆\"");
}

TEST_F(ScriptTest, TapvalueAlertAnswersAndRepeatUntilScene) {
  int taps = 0, answered = 0;
  auto button = rt.display.newRect(nullptr, 100, 100, 50, 50);
  button->value = "play";
  // Drawn with alpha 0 but marked as hit-testable, the button still takes the three taps.
  button->alpha = 0;
  button->isHitTestable = true;
  auto tap = button->addTapListener([&](const TapEvent&) {
    // The alert opens at the third tap, the last of the repeat; with it open, one more tap would
    // be an error.
    if (++taps == 3) rt.native.showAlert("☆完了☆", "", {"OK", "もう一度"}, [&](int i) { answered = i; });
    return true;
  });
  auto scene = std::make_shared<Scene>();
  rt.scenes.registerScene("Controller.play", scene);
  // The connection is kept in a variable because letting it go would cancel the timer.
  auto change =
      rt.timers.performWithDelay(1000, [&](const Timers::Fired&) { rt.scenes.gotoScene("Controller.play", {}); });
  // Buttons count from 1, so "alert 2" answers もう一度. The second loop could wait 100 × 100 ms, but
  // until-scene leaves it once the timer has changed the scene at about 1000 ms, which the limit
  // of 1200 below checks.
  const auto err = play(
      "repeat 3\n  tapvalue play\nend\nexpect-alert ☆完了☆\nalert 2\n"
      "repeat 100\n  until-scene Controller.play\n  wait 100\nend\nexpect-scene Controller.play\n");
  EXPECT_FALSE(err.has_value()) << *err;
  EXPECT_EQ(taps, 3);
  EXPECT_EQ(answered, 2);
  EXPECT_LT(clock.elapsed(), 1200);
}

TEST_F(ScriptTest, SuspendStopsTheAppClockButNotTheWallClock) {
  const auto wall0 = rt.wallMillis();
  const double app0 = rt.appMillis();
  ASSERT_FALSE(play("suspend\nwait 5000\nresume\nwait 1000").has_value());
  // Of 5000 ms suspended and 1000 ms resumed, the app clock counts the last 1000 and the wall
  // clock all 6000. The tolerance of 20 leaves room for about one frame.
  EXPECT_NEAR(rt.appMillis() - app0, 1000, 20);
  EXPECT_NEAR(static_cast<double>(rt.wallMillis() - wall0), 6000, 20);
}

TEST_F(ScriptTest, DragCarriesTheFingerOverTenFramesAndTapsNothing) {
  int moves = 0, taps = 0;
  float lastY = 0;
  auto area = rt.display.newRect(nullptr, 0, 0, 640, 1136);
  area->alpha = 0;
  area->isHitTestable = true;
  auto touch = area->addTouchListener([&](const TouchEvent& e) {
    // Press and release are not counted, so the ten moves checked below are those of the drag
    // alone, the last one at its end point.
    if (e.phase == TouchPhase::Moved) ++moves, lastY = e.y;
    return true;
  });
  auto tap = area->addTapListener([&](const TapEvent&) { return ++taps, true; });
  const double before = clock.elapsed();
  EXPECT_FALSE(play("drag 120 800 120 400").has_value());
  EXPECT_EQ(moves, 10);
  EXPECT_EQ(lastY, 400);
  EXPECT_EQ(taps, 0);
  // Ten frames at 60 a second take about 166.7 ms.
  EXPECT_NEAR(clock.elapsed() - before, 10 * 1000.0 / 60, 1);
}

// A loop can wait for a file in the documents directory, named plainly or with one "*".
TEST_F(ScriptTest, RepeatUntilFileWaitsForTheFileToAppear) {
  namespace fs = std::filesystem;
  // std::ofstream creates no folders, so this one must exist before the timers write into it.
  fs::create_directories(settings.documents / "deal");
  struct Case {
    const char* pattern;
    const char* written;  // at 1000 ms; another file comes first at 500 ms
  } cases[] = {
      {"deal/*.json", "deal/Tok1.json"},
      {"deal/Tok*", "deal/Tok2.json"},
      {"record.txt", "record.txt"},
  };
  for (const Case& c : cases) {
    const double start = clock.elapsed();
    auto decoy = rt.timers.performWithDelay(500, [&](const Timers::Fired&) {
      std::ofstream(settings.documents / "deal" / "other.tmp") << "x";
      fs::create_directories(settings.documents / "deal" / "grant.json");  // a folder is no file
    });
    auto write = rt.timers.performWithDelay(1000, [&](const Timers::Fired&) {
      std::ofstream(settings.documents / c.written) << "{}";
    });
    const auto err = play(std::string("repeat 100\n  until-file ") + c.pattern + "\n  wait 100\nend\n");
    EXPECT_FALSE(err.has_value()) << *err;
    EXPECT_NEAR(clock.elapsed() - start, 1000, 60) << c.pattern;
    // Without this, Tok1.json from the first case would match "deal/Tok*" at once in the second.
    fs::remove(settings.documents / c.written);
  }
}

// Keys and wheel notches reach the listeners in the order they were added until one takes them;
// an open alert takes Escape as its last (cancel) button and nothing else.
TEST_F(ScriptTest, KeysAndTheWheelReachTheirListenersAndEscapeCancelsAnAlert) {
  std::vector<std::string> heard;
  auto first = rt.addKeyListener([&](const std::string& key) {
    heard.push_back("first " + key);
    // Takes "b" and passes everything else on, so "space" is heard by both listeners and "b" by
    // the first alone.
    return key == "b";
  });
  auto second = rt.addKeyListener([&](const std::string& key) {
    heard.push_back("second " + key);
    return true;
  });
  auto wheel = rt.addWheelListener([&](float dy) {
    heard.push_back("wheel " + std::to_string(static_cast<int>(dy)));
    return true;
  });
  ASSERT_FALSE(play("key b\nkey space\nwheel -2").has_value());
  EXPECT_EQ(heard, (std::vector<std::string>{"first b", "first space", "second space", "wheel -2"}));
  heard.clear();
  int answered = 0;
  rt.native.showAlert("t", "m", {"はい", "いいえ"}, [&](int index) { answered = index; });
  ASSERT_FALSE(play("key space\nwheel 1").has_value());
  // The open alert swallows the space key and the wheel without closing, so the log stays empty to
  // the end.
  EXPECT_TRUE(rt.native.alertOpen());
  ASSERT_FALSE(play("key escape").has_value());
  EXPECT_FALSE(rt.native.alertOpen());
  EXPECT_EQ(answered, 2);
  EXPECT_TRUE(heard.empty());
}
