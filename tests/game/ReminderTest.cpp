// The notification module: the registration exchange and what its answer allows, the push
// service's tags and messages, and the local reminders by name (scheduling, showing when due on
// the virtual clock, their texts, keeping them across runs in "reminders.json", handing them to
// user timers at exit) with the tap game's "charge" reminder.
#include <gtest/gtest.h>

#include <sstream>

#include "Module/fatal.hpp"
#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"

using namespace game;
using testing_support::AppFixture;
using testing_support::ScriptedServer;
namespace fs = std::filesystem;

namespace {

struct ReminderTest : AppFixture {
  explicit ReminderTest(std::string platformName = platform::DeviceInfo{}.platformName)
      : AppFixture(std::move(platformName)) {
    rt.trace.enable(trace);
    server.install(rt);
    server.answer(notification::kRegistrationPath, {{"id", "reg-1"}, {"recovery", true}});
    start();
  }
  // The App's exit hands the reminders over and traces it, so it ends while the trace is there.
  ~ReminderTest() override {
    app.reset();
    rt.trace.disable();
  }
  std::ostringstream trace;
  ScriptedServer server;
  std::vector<std::string> events;
  platform::Connection heard;

  // The notification module as the entry starts it, in a fresh App over the same documents, once
  // the registry has answered.
  void start() {
    heard = {};
    app.reset();
    app = std::make_unique<App>(rt, "", true);
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    heard = app->notification.listen([this](const Event& e) { events.push_back(e.name + " " + e.text("value")); });
    app->notification.init({"00000000-0000-0000-0000-000000000000", "000000000000"});
    clock.advance(50);
  }
  std::string alertShown() const {
    return rt.native.alertOpen() ? rt.native.topAlertTitle() + " / " + rt.native.topAlertMessage() : "none";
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

TEST_F(ReminderTest, TheRegistrationIdIsSentOnlyOnceTheRegistryGaveOne) {
  // The fixture's first start: no "info.json" yet, so no id.
  ASSERT_EQ(server.to(notification::kRegistrationPath).size(), 1u);
  auto sent = server.to(notification::kRegistrationPath).back().form;
  EXPECT_EQ(sent.count("id"), 0u);
  EXPECT_EQ(sent["platform"], rt.device().platformName);
  EXPECT_EQ(sent["language"], rt.device().language);
  EXPECT_EQ(sent["app_ver"], "1");
  EXPECT_EQ(json::parse(*app->lib.readText(notification::kRegistrationFile)),
            json({{"id", "reg-1"}, {"recovery", true}}))
      << "the whole answer is kept";

  start();
  EXPECT_EQ(server.to(notification::kRegistrationPath).back().form["id"], "reg-1");

  // An answer without an id leaves the file as it was; a damaged file is kept aside and no id sent.
  server.answer(notification::kRegistrationPath, {{"recovery", true}});
  start();
  EXPECT_EQ(json::parse(*app->lib.readText(notification::kRegistrationFile))["id"], "reg-1");
  app.reset();
  ASSERT_TRUE(platform::Files::writeAtomic(documents() / notification::kRegistrationFile, "{\"id\": "));
  start();
  EXPECT_EQ(server.to(notification::kRegistrationPath).back().form.count("id"), 0u);
  EXPECT_TRUE(fs::exists(documents() / (std::string(notification::kRegistrationFile) + ".bad")));
  EXPECT_FALSE(app->lib.readText(notification::kRegistrationFile)) << "not rewritten by an answer without id";
}

TEST_F(ReminderTest, RemindersWaitForTheRegistrysLeave) {
  struct Case {
    const char* what;
    json answer;  // null: the registry never answers
    bool allowed;
  };
  for (const Case& c : {Case{"no answer", nullptr, false}, Case{"no recovery", {{"id", "reg-1"}}, false},
                        Case{"recovery false", {{"id", "reg-1"}, {"recovery", false}}, false},
                        Case{"recovery 0", {{"id", "reg-1"}, {"recovery", 0}}, true},
                        Case{"recovery without id", {{"recovery", "yes"}}, true}}) {
    SCOPED_TRACE(c.what);
    if (c.answer.is_null()) server.replies[notification::kRegistrationPath] = {200, "{}", 1e9};
    else server.answer(notification::kRegistrationPath, c.answer);
    start();
    events.clear();
    app->notification.set("charge", 600);
    EXPECT_EQ(app->notification.notify_log.count("charge"), c.allowed ? 1u : 0u);
    EXPECT_EQ(events.size(), c.allowed ? 1u : 0u) << "no event when nothing is scheduled";
    app->notification.remove("charge");
  }
}

TEST_F(ReminderTest, TheRegistrysTextsAndTagsReplaceWhatWasThere) {
  rt.push.sendTag("stage", "3");
  rt.push.sendTag("old", "x");
  server.answer(notification::kRegistrationPath, {{"id", "reg-1"},
                                                  {"recovery", true},
                                                  {"alert", {{"roulette", "ルーレットが回せます"}}},
                                                  {"tags", {{"stage", 4}, {"language", "ja"}}}});
  start();
  platform::PushService::Tags held;
  rt.push.getTags([&held](const platform::PushService::Tags& t) { held = t; });
  EXPECT_EQ(held, (platform::PushService::Tags{{"stage", "4"}, {"language", "ja"}}));

  app->notification.set("roulette", 300);
  app->notification.set("charge", 300);
  EXPECT_EQ(kept()["roulette"]["text"], "ルーレットが回せます");
  const std::string builtIn = kept()["charge"]["text"];
  EXPECT_TRUE(builtIn == notification::kBuiltInTexts[0] || builtIn == notification::kBuiltInTexts[1]) << builtIn;
}

TEST_F(ReminderTest, PushMessagesShowTheirAlerts) {
  struct Case {
    json additional;
    std::string shown;
  };
  const std::string service = std::string(platform::PushService::kName) + " Message";
  for (const Case& c : {Case{nullptr, service + " / 新しいお知らせ"},
                        Case{{{"discount", 30}}, "Discount! / 新しいお知らせ"},
                        Case{{{"actionSelected", "id2"}}, "Button Pressed! / ButtonID:id2"},
                        Case{{{"actionSelected", 7}, {"discount", 1}}, "Discount! / 新しいお知らせ"},
                        Case{{{"other", 1}}, "none"}}) {
    SCOPED_TRACE(c.additional.dump());
    rt.push.deliver({"新しいお知らせ", c.additional});
    EXPECT_EQ(alertShown(), c.shown);
    if (rt.native.alertOpen()) rt.native.answerAlert(1);
  }
}

TEST_F(ReminderTest, ThePushServiceStartsWithBothCredentialsOrNotAtAll) {
  EXPECT_TRUE(rt.push.started());
  EXPECT_EQ(rt.push.appKey(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(rt.push.projectNumber(), "000000000000");
  for (const PushCredentials& missing : {PushCredentials{"", "000000000000"}, PushCredentials{"0-0", ""}}) {
    app = std::make_unique<App>(rt, "", true);
    EXPECT_THROW(app->notification.init(missing), ProgrammingError);
    EXPECT_FALSE(app->notification.is_initialized);
  }
}

TEST_F(ReminderTest, HeadlessExitsOnlySayWhatTheUserTimersWouldRun) {
  app->notification.set("charge", 600);
  app->notification.set("roulette", 100);
  clock.advance(200000);
  app.reset();
  EXPECT_NE(trace.str().find("user-timer start solvane-reminder-charge 400"), std::string::npos) << trace.str();
  EXPECT_EQ(trace.str().find("user-timer start solvane-reminder-roulette"), std::string::npos) << "shown already";
  EXPECT_FALSE(json::parse(*platform::Files::read(documents() / notification::kFile))["charge"].contains("timer"))
      << "nothing was handed over, so the next start shows it";
  start();
  EXPECT_EQ(trace.str().find("user-timer stop"), std::string::npos);
}

TEST_F(ReminderTest, TheNextStartTakesBackTheTimersHandedOverAndShowsWhatTheyDidNot) {
  // Handed over at the last exit: "charge" still to come, "roulette" due while closed but never
  // shown (the machine was off), "gone" shown by its timer, which forgot it.
  app.reset();
  const std::int64_t now = rt.now();
  ASSERT_TRUE(platform::Files::writeAtomic(
      documents() / notification::kFile,
      json{{"charge", {{"time", now + 300}, {"text", "c"}, {"timer", true}}},
           {"roulette", {{"time", now - 10}, {"text", "r"}, {"timer", true}}}}
          .dump()));
  start();
  for (const char* name : {"charge", "roulette"})
    EXPECT_NE(trace.str().find(std::string("user-timer stop solvane-reminder-") + name), std::string::npos) << name;
  EXPECT_EQ(shown("roulette"), 1);
  EXPECT_EQ(kept(), json({{"charge", {{"time", now + 300}, {"text", "c"}}}})) << "the game keeps the time again";
  clock.advance(301000);
  EXPECT_EQ(shown("charge"), 1);
}
