// The local reminders by name: scheduling, showing when due on the virtual clock, their texts,
// keeping them across runs in "reminders.json", and the tap game's "charge" reminder.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;
namespace fs = std::filesystem;

namespace {

struct ReminderTest : AppFixture {
  explicit ReminderTest(std::string platformName = platform::DeviceInfo{}.platformName)
      : AppFixture(std::move(platformName)) {
    rt.trace.enable(trace);
    start();
  }
  std::ostringstream trace;
  std::vector<std::string> events;
  platform::Connection heard;

  // The notification module as the entry starts it, in a fresh App over the same documents.
  void start() {
    heard = {};
    app.reset();
    app = std::make_unique<App>(rt, "", true);
    heard = app->notification.listen([this](const Event& e) { events.push_back(e.name + " " + e.text("value")); });
    app->notification.init({"00000000-0000-0000-0000-000000000000", "000000000000"});
  }
  // Enters the tap game with `potion` of 30 icons (8 s each to come back) and goes home.
  void visitTheTapGame(int potion) {
    app->playerInfo.init();
    app->strength.init();
    app->doll_model.init();
    app->playerInfo.set("potion", potion);
    app->playerInfo.set("potionLimit", 30);
    app->playerInfo.set("recoveryTime", static_cast<double>(rt.now()));
    app->sceneFlow.changeScene("Controller.charge");
    clock.advance(50);
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
  }
  json kept() { return json::parse(app->lib.readText(notification::kFile).value_or("null")); }
  int shown(const std::string& name) const {
    const std::string line = "notification show " + name, all = trace.str();
    int n = 0;
    for (auto at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(ReminderTest, ASecondSetReplacesTheFirstAndRemovingANameNeverSetAnswersMinusOne) {
  app->notification.set("charge", 600);
  clock.advance(100000);
  app->notification.set("charge", 600);
  EXPECT_EQ(app->notification.notify_log.size(), 1u);
  EXPECT_EQ(app->notification.notify_log.at("charge"), rt.now() + 600);
  EXPECT_EQ(kept()["charge"]["time"], rt.now() + 600);
  EXPECT_EQ(events, (std::vector<std::string>{"notifications-set-finish charge", "notifications-remove-finish charge",
                                              "notifications-set-finish charge"}));
  events.clear();
  EXPECT_EQ(app->notification.remove("roulette"), -1);
  EXPECT_TRUE(events.empty());
}

TEST_F(ReminderTest, ADueReminderShowsOnceWithItsTextAndIsForgotten) {
  app->notification.alert = {{"roulette", "ルーレットが回せます"}};
  app->notification.set("roulette", 300);
  app->notification.set("charge", 200);
  EXPECT_EQ(kept()["roulette"]["text"], "ルーレットが回せます") << "the server's text";
  const std::string builtIn = kept()["charge"]["text"];
  EXPECT_TRUE(builtIn == notification::kBuiltInTexts[0] || builtIn == notification::kBuiltInTexts[1]) << builtIn;
  clock.advance(198000);
  EXPECT_EQ(shown("charge"), 0);
  clock.advance(3000);
  EXPECT_EQ(shown("charge"), 1);
  EXPECT_EQ(shown("roulette"), 0);
  EXPECT_FALSE(kept().contains("charge"));
  clock.advance(200000);
  EXPECT_EQ(shown("charge"), 1);
  EXPECT_EQ(shown("roulette"), 1);
  EXPECT_TRUE(app->notification.notify_log.empty());
}

TEST_F(ReminderTest, RemindersOutliveTheRunThatSetThem) {
  // Due while the game is closed: shown at the next start.
  app->notification.set("charge", 600);
  app.reset();
  clock.advance(700000);
  start();
  EXPECT_EQ(shown("charge"), 1);
  EXPECT_TRUE(app->notification.notify_log.empty());

  // Set in one run, cancelled in the next: it never shows.
  app->notification.set("roulette", 300);
  start();
  EXPECT_EQ(app->notification.remove("roulette"), 0);
  start();
  clock.advance(400000);
  EXPECT_EQ(shown("roulette"), 0);

  // A damaged file is kept aside and the game goes on without it.
  app.reset();
  ASSERT_TRUE(platform::Files::writeAtomic(documents() / notification::kFile, "{not json"));
  start();
  EXPECT_TRUE(app->notification.notify_log.empty());
  EXPECT_TRUE(fs::exists(documents() / (std::string(notification::kFile) + ".bad")));
}

// On a phone, whose game goes on in the background.
struct PhoneReminderTest : ReminderTest {
  PhoneReminderTest() : ReminderTest("Android") {}
};

TEST_F(PhoneReminderTest, TheTapGameRemindsWhenLeftShortOfAFullFieldAndForgetsItOnReturn) {
  struct Case {
    const char* what;
    int potion;
    bool reminded;
  };
  // 8 s a charge icon: 30 missing take 240 s, 22 take 176, under the 3 minutes worth reminding of.
  for (const Case& c : {Case{"an empty field", 0, true}, Case{"eight of thirty", 8, false}, Case{"a full field", 30, false}}) {
    SCOPED_TRACE(c.what);
    visitTheTapGame(c.potion);
    ASSERT_EQ(app->notification.notify_log.count("charge") == 1, c.reminded) << "left the tap game";
    if (c.reminded) {
      EXPECT_NEAR(app->notification.notify_log.at("charge") - rt.now(), 240, 1) << "the clock may pass a second";
    }
    app->sceneFlow.changeScene("Controller.charge");
    clock.advance(50);
    EXPECT_EQ(app->notification.notify_log.count("charge"), 0u) << "back in the tap game";
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
    app->notification.remove("charge");
  }
}

TEST_F(ReminderTest, OnTheDesktopTheTapGameRemindsOnExitOnly) {
  visitTheTapGame(0);
  EXPECT_EQ(app->notification.notify_log.count("charge"), 0u) << "left for the home scene";
  app->sceneFlow.changeScene("Controller.charge");
  clock.advance(50);
  rt.requestExit();
  start();
  EXPECT_EQ(app->notification.notify_log.count("charge"), 1u) << "kept for the next start";
}
