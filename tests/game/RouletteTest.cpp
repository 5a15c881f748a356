// The bonus roulette: the sector under the pointer, the prizes, asking for a spin (the video,
// the cool-down), the wheel's turning and stopping, leaving early, and the tap game's button.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "Controller/bonus.hpp"
#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"
#include "support/Taps.hpp"

using namespace game;
using testing_support::AppFixture;
using testing_support::ScriptedServer;
namespace fs = std::filesystem;

namespace {

using Buttons = std::vector<std::string>;

// Holds what the roulette tests share: a scripted server, an account with two roses in "item", and
// a log of the prizes asked for. The helpers drive the scene by touches and button values as a
// player would.
struct RouletteTest : AppFixture {
  ScriptedServer server;
  // The prizes the model was asked for, with the wheel's rotation at that moment.
  std::vector<std::pair<json, float>> asked;
  platform::Connection askedListener;

  // The platform name has to reach AppFixture before the app is built, so it is passed through the
  // constructor instead of being set by a test later on.
  explicit RouletteTest(std::string platformName = platform::DeviceInfo{}.platformName)
      : AppFixture(std::move(platformName)) {
    server.install(rt);
    testing_support::pastTheStart(*app);
    app->user_model.userInfoData = {{"id", 8}, {"token", "tk"}, {"item", 2}, {"page_interval", 1000}};
    // The rotation is read inside the event, since the wheel may still settle afterwards. Tests
    // that ask the model directly have no wheel, and 0 is recorded for them.
    askedListener = app->roulette_model.listen([this](const Event& e) {
      if (e.name == roulette_model::kGetEvent) asked.emplace_back(e["data"], wheel() ? wheel()->picture()->rotation : 0);
    });
  }
  roulette::wheel* wheel() { return dynamic_cast<bonus&>(*app->scene(scenes::bonus)).wheel(); }
  platform::RecordingAudio& audio() { return dynamic_cast<platform::RecordingAudio&>(rt.audio()); }
  // Into the roulette, until it stands open.
  void enter() {
    app->sceneFlow.changeScene(scenes::bonus);
    clock.advance(600);
  }
  void press(float x, float y) { testing_support::press(rt, x, y); }
  void tapValue(const std::string& value) { testing_support::tapValue(rt, value); }
  // Where the start area and the stop button lie.
  void pressStart() { press(app->config.W / 2, app->config.H - 200); }
  // A spin in developed mode: "play", then the one question's "PLAY".
  void spin() {
    app->flags.isDeveloped = true;
    tapValue("play");
    ASSERT_EQ(rt.native.topAlertMessage(), "ボーナスルーレットをまわす");
    rt.native.answerAlert(1);
  }
  double record(const char* key) const { return app->playerInfo.num(key); }
  // The loops playing now (the one-off push of a button left out).
  std::vector<std::string> loops() {
    // A button's push sound may still be playing when a test looks, and it would spoil an exact
    // comparison of the list.
    std::vector<std::string> out = audio().playing();
    std::erase(out, "push.mp3");
    return out;
  }
};

}  // namespace

TEST_F(RouletteTest, TheSectorUnderThePointerFollowsTheWheelsRotation) {
  // A sector is 30 degrees wide and the sign of the rotation does not count. For -725 the size 725
  // leaves 5 after two full turns, which is sector 1; for -95, 95 / 30 is 3.17, which is sector 4.
  // A boundary belongs to the next sector, so 30 gives 2. NaN falls back to 1.
  const struct {
    double rotation;
    int sector, key, value;
  } cases[] = {
      {-725, 1, 4, 1},   {359.9, 12, 2, 15}, {0, 1, 4, 1},    {29.9, 1, 4, 1},   {30, 2, 1, 1},
      {-30, 2, 1, 1},    {-95, 4, 3, 1},     {-150, 6, 4, 3}, {-200.5, 7, 2, 10}, {-275, 10, 3, 1},
      {-330, 12, 2, 15}, {720, 1, 4, 1},     {std::numeric_limits<double>::quiet_NaN(), 1, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    asked.clear();
    EXPECT_EQ(roulette_model::sector(c.rotation), c.sector);
    const json prize = app->roulette_model.get(c.rotation);
    EXPECT_EQ(prize, json({{"key", c.key}, {"value", c.value}}));
    ASSERT_EQ(asked.size(), 1u) << "roulette_model-get";
    EXPECT_EQ(asked[0].first, prize);
  }
}

TEST_F(RouletteTest, EachPrizePaysByItsKeyAndSaysSoAtOnce) {
  server.answer("incentive/share.php", {{"result", "success"}, {"my_item", 3}});
  // A value that is absent, null or text is replaced by the key's own default: 1 for key 1, 5 for
  // key 2 and 3 for key 4. Key 3 raises no field of the record, because its count comes from the
  // server.
  const struct {
    json prize;
    const char* field;  // the record's field it raises, or null for the rose
    double raise;
    const char* told;
  } cases[] = {
      {{{"key", 1}, {"value", 1}}, "sub_ticket", 1, "キャンディを1個手に入れました。"},
      {{{"key", 1}, {"value", "x"}}, "sub_ticket", 1, "キャンディを1個手に入れました。"},
      {{{"key", 2}, {"value", 20}}, "strength", 20, "経験値を20手に入れました。"},
      {{{"key", 2}, {"value", nullptr}}, "strength", 5, "経験値を5手に入れました。"},
      {{{"key", 2}}, "strength", 5, "経験値を5手に入れました。"},
      {{{"key", 4}, {"value", 5}}, "rarity", 5, "レア遭遇力が5アップしました。"},
      {{{"key", 4}, {"value", "many"}}, "rarity", 3, "レア遭遇力が3アップしました。"},
      {{{"key", 3}, {"value", 1}}, nullptr, 0, "薔薇を手に入れました。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prize.dump());
    const double before = c.field ? record(c.field) : 0;
    const std::size_t requests = server.requests.size();
    // Taken before the prize is paid because the stamp becomes part of the grant's type. The clock
    // does not move in between, so the two must agree to the second.
    const std::string at = localStamp(rt.now());
    app->roulette_model.publish(c.prize);
    ASSERT_TRUE(rt.native.alertOpen());
    EXPECT_EQ(rt.native.topAlertTitle(), "");
    EXPECT_EQ(rt.native.topAlertMessage(), c.told);
    EXPECT_EQ(rt.native.topAlertButtons(), Buttons{"OK"});
    rt.native.answerAlert(1);
    if (c.field) {
      EXPECT_EQ(record(c.field), before + c.raise);
      EXPECT_EQ(server.requests.size(), requests) << "asks the server nothing";
      continue;
    }
    clock.advance(100);
    const auto grants = server.to("incentive/share.php");
    ASSERT_EQ(grants.size(), 1u);
    // The same string names the journal file, which ties the grant sent to the server to the copy
    // kept on disk.
    const std::string type = grants[0].form.at("type");
    EXPECT_EQ(type, "roulette-" + at) << "the local time";
    EXPECT_EQ(app->user_model.num("item", 0), 3) << "the answer's count";
    EXPECT_FALSE(fs::exists(documents() / "deal/grant" / (type + ".json"))) << "answered: the journal goes";
  }
  // The strength counter and the saved record must agree after the payments, so a prize written
  // past the counter would show up here.
  EXPECT_DOUBLE_EQ(app->strength.get(), record("strength")) << "charm points through the counter";
}

TEST_F(RouletteTest, ARoseWithTheServerUnreachableIsToldAndKeptForLater) {
  server.replies["incentive/share.php"] = {500, ""};
  app->roulette_model.publish({{"key", 3}, {"value", 1}});
  EXPECT_EQ(rt.native.topAlertMessage(), "薔薇を手に入れました。") << "told before any answer";
  rt.native.answerAlert(1);
  // A minute lets the request layer use up its tries, after which it shows its own alert. The
  // prize message has to be answered first, as it would otherwise still be on top.
  clock.advance(60000);
  EXPECT_EQ(rt.native.topAlertTitle(), "通信エラー");
  rt.native.answerAlert(1);
  // The count stays at 2 although the player was told of the rose, because only the server's
  // answer changes it. The journal file is what keeps the grant alive until then.
  EXPECT_EQ(app->user_model.num("item", 0), 2);
  const auto grants = server.to("incentive/share.php");
  ASSERT_FALSE(grants.empty());
  EXPECT_TRUE(fs::exists(documents() / "deal/grant" / (grants[0].form.at("type") + ".json")))
      << "sent again at a later start";
}

TEST_F(RouletteTest, PlayAsksForAVideoOrTellsTheWait) {
  // With a cool-down of 300 s, a spin 170 s ago leaves 130 s, told as 2 minutes 10 seconds. At 60
  // s left the minute form is used, with 0 seconds, and below that only seconds. At exactly 300 s
  // the spin is due.
  const struct {
    const char* what;
    double roulette_time;  // relative to now; null time when 0 is meant as "never spun"
    bool never, developed;
    std::string title, message;
    Buttons buttons;  // the last one is answered
    bool spins = false;
  } cases[] = {
      {"never spun", 0, true, false, "【ボーナスルーレット】",
       "有料アイテムや豪華景品を無料で手に入れることができます！\n\n今なら短い動画を見るだけでルーレットを1回まわせます。"
       "\n\n1日に見れる動画の回数には制限があります",
       {"動画を見る", "見ない"}},
      {"due this second", -300, false, false, "【ボーナスルーレット】", "", {"動画を見る", "見ない"}},
      {"130 s left", -170, false, false, "", "次のルーレットは2分10秒後に\n回すことができます。", {"OK"}},
      {"45 s left", -255, false, false, "", "次のルーレットは45秒後に\n回すことができます。", {"OK"}},
      {"60 s left", -240, false, false, "", "次のルーレットは1分0秒後に\n回すことができます。", {"OK"}},
      {"developed mode", -300, false, true, "", "ボーナスルーレットをまわす", {"PLAY"}, true},
  };
  enter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app->flags.isDeveloped = c.developed;
    app->playerInfo.set("roulette_diff", 300);
    // Zero is stored as it stands, for a player who has not spun. The other offsets are added to
    // the current time.
    app->playerInfo.set("roulette_time", c.never ? 0 : static_cast<double>(rt.now()) + c.roulette_time);
    tapValue("play");
    ASSERT_TRUE(rt.native.alertOpen());
    EXPECT_EQ(rt.native.topAlertTitle(), c.title);
    // An empty message in the table means that the text is not compared; the due case expects the
    // same words as the one before it.
    if (!c.message.empty()) {
      EXPECT_EQ(rt.native.topAlertMessage(), c.message);
    }
    EXPECT_EQ(rt.native.topAlertButtons(), c.buttons);
    // Buttons count from 1, so the size picks the last one. That declines the video where one is
    // offered. Only the developed case starts the wheel, and it stands last because a turning
    // wheel would disturb the cases after it.
    rt.native.answerAlert(static_cast<int>(c.buttons.size()));
    EXPECT_FALSE(rt.native.alertOpen());
    EXPECT_EQ(wheel()->is_playing, c.spins);
  }
}

TEST_F(RouletteTest, DecliningTheVideoChangesNothing) {
  enter();
  const auto before = audio().events().size();
  tapValue("play");
  rt.native.answerAlert(2);
  clock.advance(6000);
  EXPECT_FALSE(app->ads.videoCard());
  EXPECT_FALSE(rt.native.alertOpen());
  // Declining must not start the cool-down. If the time were saved here, the second "play" below
  // would tell a wait instead of offering the video.
  EXPECT_EQ(record("roulette_time"), 0);
  EXPECT_FALSE(wheel()->is_playing);
  EXPECT_EQ(loops(), std::vector<std::string>{"charge.mp3"}) << "the music goes on";
  EXPECT_EQ(audio().events().size(), before + 1) << "only the push of the button";
  tapValue("play");
  EXPECT_EQ(rt.native.topAlertTitle(), "【ボーナスルーレット】") << "the spin stays ready";
}

TEST_F(RouletteTest, AWatchedVideoLeadsToTheSpinAndAClosedOneToNone) {
  // The closed video comes first because it leaves no spin behind. The watched one ends with the
  // wheel turning and the cool-down running.
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched);
    enter();
    tapValue("play");
    rt.native.answerAlert(1);
    EXPECT_TRUE(loops().empty()) << "the music stops for the video";
    // The closed video is left after one second, before its full length, and so gives no spin
    // although the same button closes it.
    clock.advance(watched ? ads::kVideoMs + 100 : 1000);
    tapValue("video-close");
    EXPECT_EQ(loops(), std::vector<std::string>{"charge.mp3"}) << "and comes back after it";
    if (!watched) {
      EXPECT_FALSE(rt.native.alertOpen());
      EXPECT_EQ(record("roulette_time"), 0);
      app->sceneFlow.changeScene(scenes::charge);
      continue;
    }
    EXPECT_EQ(rt.native.topAlertMessage(), "ボーナスルーレットをまわす");
    EXPECT_EQ(rt.native.topAlertButtons(), Buttons{"PLAY"});
    rt.native.answerAlert(1);
    EXPECT_TRUE(wheel()->is_playing);
    // The clock does not move between the answer and this check, so the saved time must equal the
    // current one exactly. Saving at the start is what makes a spin count even when the player
    // leaves before it ends.
    EXPECT_EQ(record("roulette_time"), rt.now()) << "saved as the spin starts";
    EXPECT_EQ(loops(), (std::vector<std::string>{"charge.mp3", "roulette.mp3"}));
  }
}

// The wheel keeps one speed until the stop; two waits of 1–2 s later it rests, and the prize
// asked for is the sector under the pointer at its resting rotation.
TEST_F(RouletteTest, TheWheelTurnsUntilStoppedAndPaysWhereItRests) {
  for (const std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    // The seed fixes the random choices of a round, so a failure under one seed can be repeated.
    rt.random.seed(seed);
    // The round before has saved its spin time, and the cool-down holds in developed mode too, so
    // it is cleared before the next spin.
    app->playerInfo.set("roulette_time", 0);
    asked.clear();
    enter();
    spin();
    auto& w = *wheel();
    const auto& picture = *w.picture();
    clock.advance(1000);
    // Read after one second and compared with the speed three seconds later. A wheel that lost
    // speed by itself would rest somewhere other than the stop decides.
    const float speed = rt.physics.angularVelocity(picture);
    EXPECT_LT(speed, -300) << "turning backwards";
    clock.advance(3000);
    EXPECT_NEAR(rt.physics.angularVelocity(picture), speed, 1) << "no damping";
    const double stopped = rt.appMillis();
    pressStart();
    // Go by the values rather than the name: is_stoping reads false right after the press, while
    // the wheel still turns, and true once it rests.
    EXPECT_FALSE(w.is_stoping) << "the stop button lies over the start area";
    while (w.is_playing && rt.appMillis() - stopped < 5000) clock.frame();
    EXPECT_FALSE(w.is_playing);
    EXPECT_TRUE(w.is_stoping);
    const double rested = rt.appMillis() - stopped;
    EXPECT_GE(rested, 2000);
    // Two waits of at most 2 s make 4000 ms. A wait can end only on a frame, so one frame of slack
    // is allowed for each.
    EXPECT_LE(rested, 4000 + 2 * platform::Runtime::kFrameMs);
    ASSERT_EQ(asked.size(), 1u);
    // Sectors count from 1 and the prize table from 0. A wheel resting at -95 lies in sector 4 and
    // must have paid entry 3.
    EXPECT_EQ(asked[0].first, roulette_model::prizes()[roulette_model::sector(asked[0].second) - 1]);
    EXPECT_EQ(rt.native.topAlertButtons(), Buttons{"OK"}) << "paid at once";
    rt.native.answerAlert(1);
    clock.advance(3000);
    // Three more seconds pass so that any movement left after the payment would show. The prize is
    // only right if the wheel stays in the sector it paid for.
    EXPECT_NEAR(picture.rotation, asked[0].second, 0.5) << "at rest where it paid";
    EXPECT_TRUE(platform::findByValue(rt.display.stagePtr(), "play")) << "the start area is back";
    EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "stop"));
  }
}

TEST_F(RouletteTest, OnlyTheFirstStopCounts) {
  enter();
  spin();
  clock.advance(500);
  auto& w = *wheel();
  ASSERT_TRUE(w.is_playing);
  pressStart();
  // Counted after the first stop, which has set its timer. The three presses that follow take 300
  // ms, less than the shortest first wait of 1 s, so the number may neither rise nor fall.
  const auto timers = rt.timers.size();
  for (int i = 0; i < 3; ++i) {
    clock.advance(100);
    pressStart();
    EXPECT_FALSE(w.stop());
  }
  EXPECT_EQ(rt.timers.size(), timers) << "no second stop under way";
  // Together with the 300 ms above this passes the longest stop of 4 s, so a second stop would
  // have asked for a second prize by now.
  clock.advance(4500);
  EXPECT_EQ(asked.size(), 1u);
  rt.native.answerAlert(1);
  pressStart();
  // The single button is "OK" and not "PLAY": the spin just made has started the cool-down, and
  // developed mode does not lift it.
  EXPECT_EQ(rt.native.topAlertButtons(), Buttons{"OK"}) << "the start area asks again: the wait";
}

// The loop falls silent as the wheel comes to rest, faded out over the last 60 % of the second
// wait, rather than going on at half volume.
TEST_F(RouletteTest, TheRouletteLoopHasFadedOutWhenTheWheelRests) {
  enter();
  spin();
  clock.advance(500);
  pressStart();
  while (wheel()->is_playing) clock.frame();
  const double rested = rt.appMillis();
  const auto& events = audio().events();
  const auto fade = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == platform::RecordingAudio::Event::Kind::Fade && e.name == "roulette.mp3";
  });
  ASSERT_NE(fade, events.end());
  // A fade's start plus its length is the moment it falls silent, and that has to meet the moment
  // of rest within two frames.
  EXPECT_NEAR(fade->atMs + fade->value, rested, 2 * platform::Runtime::kFrameMs);
  // The second wait lasts 1000 to 2000 ms, and 60 % of that gives a fade of 600 to 1200 ms.
  EXPECT_GE(fade->value, 600);
  EXPECT_LE(fade->value, 1200);
  clock.frame();
  EXPECT_EQ(loops(), std::vector<std::string>{"charge.mp3"});
}

TEST_F(RouletteTest, LeavingWhileTheWheelTurnsPaysNothingAndTheWaitCountsFromTheSpin) {
  for (const bool stopAsked : {false, true}) {
    SCOPED_TRACE(stopAsked);
    app->playerInfo.set("roulette_time", 0);
    asked.clear();
    enter();
    const double before[] = {record("sub_ticket"), record("strength"), record("rarity")};
    spin();
    const auto spun = rt.now();
    clock.advance(1000);
    if (stopAsked) {
      pressStart();
      // A stop takes at least 2 s, so after 1.5 s the wheel still turns. The second wait, with its
      // fade, may have begun.
      clock.advance(1500);  // the loop may be fading already
    }
    tapValue("back");
    clock.frame();
    EXPECT_EQ(app->sceneFlow.currentSceneName(), scenes::charge);
    // Ten seconds are more than the longest stop, so a timer that survived leaving the scene would
    // have paid or shown an alert by now.
    clock.advance(10000);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(rt.native.alertOpen());
    const double after[] = {record("sub_ticket"), record("strength"), record("rarity")};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
    EXPECT_EQ(record("roulette_time"), spun);
    EXPECT_EQ(loops(), std::vector<std::string>{"charge.mp3"}) << "the roulette loop stopped";
    enter();
    // Switched off because spin() leaves it on, so that the wait is checked as an ordinary player
    // meets it.
    app->flags.isDeveloped = false;
    const auto left = spun + 300 - rt.now();
    // The text below writes "4 minutes" as a fixed word, which holds only while more than 240 s
    // are left. With 288 s left, for example, the seconds told are 48.
    ASSERT_GT(left, 240);
    tapValue("play");
    EXPECT_EQ(rt.native.topAlertMessage(), "次のルーレットは4分" + std::to_string(left - 240) + "秒後に\n回すことができます。");
    rt.native.answerAlert(1);
    app->sceneFlow.changeScene(scenes::charge);
    clock.advance(50);
  }
}

TEST_F(RouletteTest, TheRouletteOpensOverTheTapGamesScreen) {
  // Without a snapshot: a plain screen under the filter.
  enter();
  // Walks the stage's children from last to first and takes the first group whose own first child
  // is a group with something in it. The first object in that inner group is the scene's
  // background. An empty pointer means that no such group exists, which the assertions below
  // catch.
  const auto bottom = [this] {
    const auto& scene = rt.display.stage().children();
    for (auto it = scene.rbegin(); it != scene.rend(); ++it)
      if (auto group = std::dynamic_pointer_cast<platform::Group>(*it); group && !group->children().empty()) {
        const auto root = std::dynamic_pointer_cast<platform::Group>(group->children().front());
        if (root && !root->children().empty()) return root->children().front();
      }
    return platform::ObjectPtr();
  };
  ASSERT_TRUE(bottom());
  EXPECT_EQ(bottom()->kind(), platform::Kind::Rect);

  app->sceneFlow.changeScene(scenes::charge);
  clock.advance(100);
  tapValue("roulette");
  // At 50 ms the tap game must still be the current scene, because its screen is being saved. The
  // change has happened 100 ms later, by which time the snapshot has to exist.
  clock.advance(50);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), scenes::charge) << "100 ms after the button";
  const fs::path snapshot = *rt.files.resolve(platform::Base::Temporary, "charge.jpg");
  ASSERT_TRUE(fs::exists(snapshot));
  std::ifstream in(snapshot, std::ios::binary);
  char magic[3] = {};
  in.read(magic, 3);
  EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF") << "a JPEG";
  clock.advance(100);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), scenes::bonus);
  auto picture = std::dynamic_pointer_cast<platform::Image>(bottom());
  ASSERT_TRUE(picture);
  // Compared with the snapshot loaded from disk, so any other image in the background would not
  // pass. Its bounds must then fill the whole content.
  EXPECT_EQ(picture->picture(), rt.display.loadPicture(snapshot));
  const auto b = picture->contentBounds();
  EXPECT_EQ(b.width(), app->config.W);
  EXPECT_EQ(b.height(), app->config.H);
}

namespace {
struct RouletteReminderTest : RouletteTest, ::testing::WithParamInterface<std::pair<std::string, bool>> {
  // The registry has allowed reminders.
  RouletteReminderTest() : RouletteTest(GetParam().first) { app->notification.is_recovery_push = true; }
};
}  // namespace

TEST_P(RouletteReminderTest, ASpinOnAPhoneSetsTheReminderForTheNextOne) {
  // A value other than the 300 s used elsewhere, so the reminder's time shows that the cool-down
  // is read from the record and not assumed.
  app->playerInfo.set("roulette_diff", 420);
  enter();
  spin();
  const auto reminder = app->notification.notify_log.find("roulette");
  ASSERT_EQ(reminder != app->notification.notify_log.end(), GetParam().second);
  if (GetParam().second) {
    EXPECT_EQ(reminder->second, rt.now() + 420);
  }
}

// Each pair holds a platform name and whether a reminder is expected. The fixture's default
// platform is the one that must set none, even though reminders are allowed.
INSTANTIATE_TEST_SUITE_P(Platforms, RouletteReminderTest,
                         ::testing::Values(std::pair<std::string, bool>{"Android", true},
                                           std::pair<std::string, bool>{"iPhone OS", true},
                                           std::pair<std::string, bool>{platform::DeviceInfo{}.platformName, false}));
