// The home scene's rules: a reading costs a candy, a mission covers the story button until its
// charm points are there, and stage 14 first asks which ending has been earned.
#include <gtest/gtest.h>

#include <fstream>

#include "support/Fixture.hpp"
#include "support/Screen.hpp"
#include "support/Taps.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

using Buttons = std::vector<std::string>;

// No server is installed here. The player record and the charm points are set up by hand, and a
// test changes just the values its rule depends on.
struct HomeTest : AppFixture {
  HomeTest() {
    app->playerInfo.init();
    app->strength.init();
    // The ad settings have come: shows are recorded at once.
    app->ads.initialised = true;
    // Today's candies were given at the start, as the start scene does.
    app->playerInfo.set("ticket_date", localDateNumber(rt.now()));
  }
  // The params go to the scene as they are; null stands for a plain entry, and the mission test
  // passes a flag to have the mission announced.
  void enter(const json& params = nullptr) {
    app->sceneFlow.changeScene("Controller.play", {0, params});
    clock.advance(50);
  }
  // The story button (the mission button, when shown, lies over it; the tab bar has a "story"
  // tab of its own).
  void tapStoryButton() {
    // Taps by position and not by value, so whatever lies topmost there receives it. That is what
    // lets the mission test find the story button covered.
    const float x = app->config.W - 140, y = app->config.H - 330;
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
  }
};

}  // namespace

// Starting from one candy, the first tap spends it and opens the reading. The second finds none,
// stays at home and asks. The video's candy goes to the reserve, sub_ticket, and not to the ready
// ones.
TEST_F(HomeTest, AReadingSpendsACandyAndWithNoneLeftTheVideoIsOffered) {
  app->playerInfo.set("ticket", 1);
  enter();
  tapStoryButton();
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  EXPECT_EQ(app->playerInfo.num("ticket"), 0);
  enter();
  tapStoryButton();
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.play");
  EXPECT_EQ(rt.native.topAlertTitle(), "☆キャンディ☆");
  rt.native.answerAlert(1);
  clock.advance(600);
  EXPECT_TRUE(app->ads.showing_ads.count("rewardedVideo"));
  // The reward event is sent by hand, so this test depends on no video being played through; the
  // next test covers the playing.
  app->ads.dispatchEvent({"reward"});
  EXPECT_EQ(rt.native.topAlertTitle(), "☆動画視聴完了☆");
  EXPECT_EQ(app->playerInfo.num("sub_ticket"), 1);
}

// The desktop's video played from the home scene: watched to the end it pays one candy, closed
// early nothing; either way the next video is prepared.
TEST_F(HomeTest, TheVideoPaysOneCandyOnlyWhenWatchedToTheEnd) {
  app->ads.initialised = true;
  app->ads.service["rewardedVideo"] = "chartboost";
  // Half the video's length pays nothing, and 100 ms past its end pays one. The unpaid case comes
  // first, and both counts are put back to 0 so that each result is read from zero.
  for (const auto& [watchedMs, candies] : {std::pair{ads::kVideoMs / 2, 0.0}, std::pair{ads::kVideoMs + 100, 1.0}}) {
    SCOPED_TRACE(watchedMs);
    app->playerInfo.set("ticket", 0);
    app->playerInfo.set("sub_ticket", 0);
    enter();
    tapStoryButton();
    ASSERT_EQ(rt.native.topAlertTitle(), "☆キャンディ☆");
    rt.native.answerAlert(1);
    clock.advance(600);
    ASSERT_TRUE(app->ads.videoCard());
    clock.advance(watchedMs);
    testing_support::tapValue(rt, "video-close");
    EXPECT_FALSE(app->ads.videoCard());
    EXPECT_EQ(app->playerInfo.num("sub_ticket"), candies);
    // The completion alert comes with the payment, so there is nothing to answer after a video
    // closed early.
    if (candies > 0) rt.native.answerAlert(1);
  }
}

// The day's five candies come at the first home entry of a day, at a resume, or at the story
// button, so a player who keeps the game open past midnight is not left without them.
TEST_F(HomeTest, ANewDaysCandiesComeWithoutARestart) {
  // The fixture has set today as the day of the last gift, so this entry must leave the count at
  // 0.
  app->playerInfo.set("ticket", 0);
  enter();
  EXPECT_EQ(app->playerInfo.num("ticket"), 0);
  // Midnight passes: the day the candies were last given is now yesterday.
  const auto midnightPasses = [&] { app->playerInfo.set("ticket_date", localDateNumber(rt.now() - 86400)); };
  midnightPasses();
  tapStoryButton();
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  // The tap brings the five candies and the reading spends one of them at once: 0 + 5 - 1 = 4.
  EXPECT_EQ(app->playerInfo.num("ticket"), 4);

  enter();
  // The count and the date are changed after the entry. Changed before it, the entry itself would
  // hand out the candies and the resume would have nothing to show.
  app->playerInfo.set("ticket", 0);
  midnightPasses();
  rt.suspend();
  rt.resume();
  clock.advance(50);
  EXPECT_EQ(app->playerInfo.num("ticket"), 5);
}

// The happy end needs 50000 charm points and the super happy end 80 love points as well. With
// 50000 and 50 the message says 30 are missing, and only the happy end is offered. The answer is
// the button's place counted from 1, so the same number means another choice when the list is
// shorter.
TEST_F(HomeTest, TheEndingDialogOffersWhatHasBeenEarned) {
  struct Case {
    double strength, love;
    Buttons buttons;
    int answer;
    double stageAfter, happy, superHappy;
    const char* note;
  } cases[] = {
      {49999, 90, {"OK"}, 1, 14, 0, 0, "魅力pt:50000（あと1）"},
      {50000, 50, {"HAPPY ENDへ", "キャンセル"}, 1, 14, 1, 0, "親密度:80（あと30）"},
      {60000, 80, {"SUPPER HAPPY ENDへ", "HAPPY ENDへ", "キャンセル"}, 1, 15, 0, 1, "魅力pt:50000（達成！）"},
      {60000, 80, {"SUPPER HAPPY ENDへ", "HAPPY ENDへ", "キャンセル"}, 2, 14, 1, 0, "親密度:80（達成！）"},
      {60000, 80, {"SUPPER HAPPY ENDへ", "HAPPY ENDへ", "キャンセル"}, 3, 14, 0, 0, "必要です。"},
  };
  for (const Case& c : cases) {
    // The cases share one player record. An ending marked by an earlier case would send the tap
    // straight to the reading, and the dialog would not come.
    for (const char* key : {"happy_end", "super_happy_end"}) app->playerInfo.playerInfoData[key] = 0;
    app->playerInfo.set("storyPhase", 14);
    app->playerInfo.set("ticket", 3);
    app->playerInfo.set("strength", c.strength);
    app->playerInfo.set("love_point", c.love);
    enter();
    tapStoryButton();
    ASSERT_EQ(rt.native.topAlertTitle(), "☆恋の分かれ道☆") << c.note;
    EXPECT_EQ(rt.native.topAlertButtons(), c.buttons) << c.note;
    EXPECT_NE(rt.native.topAlertMessage().find(c.note), std::string::npos) << rt.native.topAlertMessage();
    rt.native.answerAlert(c.answer);
    // Choosing the happy end marks it and leaves the stage at 14; the super happy end moves on to
    // 15. Cancelling changes neither mark nor stage.
    EXPECT_EQ(app->playerInfo.num("storyPhase"), c.stageAfter) << c.note;
    EXPECT_EQ(app->playerInfo.num("happy_end"), c.happy) << c.note;
    EXPECT_EQ(app->playerInfo.num("super_happy_end"), c.superHappy) << c.note;
    EXPECT_EQ(app->playerInfo.num("ticket"), 3) << "the dialog costs no candy";
  }
}

TEST_F(HomeTest, AMissionCoversTheStoryButtonUntilItsPointsAreThere) {
  // The stage and the points come from the game's own mission data, so the test keeps working when
  // those numbers are changed.
  const json missions = json::parse(*app->lib.readText("Json/mission_data.json", platform::Base::Resource));
  const double point = missions[0]["point"].get<double>();
  app->playerInfo.set("storyPhase", missions[0]["story"].get<int>());
  // Seven points short, which the mission's message must give as the difference.
  app->playerInfo.set("strength", point - 7);
  enter({{"mission", true}});
  clock.advance(600);
  EXPECT_EQ(rt.native.topAlertTitle(), "☆ミッション発動☆");
  rt.native.answerAlert(1);
  ASSERT_TRUE(platform::findByValue(rt.display.stagePtr(), "mission")) << "the mission button shows";
  tapStoryButton();
  EXPECT_EQ(rt.native.topAlertButtons(), (Buttons{"チャージ", "アイテムでクリア", "閉じる"}));
  EXPECT_NE(rt.native.topAlertMessage().find("あと7"), std::string::npos) << rt.native.topAlertMessage();
  rt.native.answerAlert(1);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.charge");

  // Exactly the points asked for is enough. The scene is entered again because the last answer led
  // to the charge scene.
  app->playerInfo.set("strength", point);
  enter();
  tapStoryButton();
  EXPECT_EQ(rt.native.topAlertMessage(), "ミッションクリア");
  rt.native.answerAlert(1);
  // Clearing moves the stored mission number on, and the button goes without another entry.
  EXPECT_EQ(app->playerInfo.num("mission"), 2);
  EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "mission")) << "the button is gone";
}

// The offer leads to a second alert for the share itself, and the candy is paid at the return from
// the composer. The steps must run in this order, since each alert is opened by the answer to the
// one before.
TEST_F(HomeTest, OnceADayAShareEarnsACandy) {
  app->flags.isRewarded = app->flags.isDeveloped = false;
  app->user_model.userInfoData["is_incentive"] = 1;
  enter();
  // Sent by hand in place of the account's own answer, with the home scene already standing to
  // hear it.
  app->user_model.dispatchEvent({"user_model-initListener"});
  ASSERT_EQ(rt.native.topAlertTitle(), "☆1日1回特別チャンス☆");
  rt.native.answerAlert(1);
  clock.advance(600);
  ASSERT_EQ(rt.native.topAlertTitle(), "SNSシェア");
  rt.native.answerAlert(1);
  EXPECT_FALSE(rt.native.alertOpen()) << "paid only once the player is back from the composer";
  rt.suspend();
  clock.advance(11000);
  rt.resume();
  // One more frame runs after the resume before the alert and the candy are looked for.
  clock.frame();
  EXPECT_EQ(rt.native.topAlertTitle(), "☆シェア完了☆");
  EXPECT_EQ(app->playerInfo.num("sub_ticket"), 1);
  rt.native.answerAlert(1);
  // The same day again: no offer.
  app->user_model.dispatchEvent({"user_model-initListener"});
  EXPECT_FALSE(rt.native.alertOpen());
}

// The stored step decides which page is shown: 4 is the page before the pointers, and 5, 6 and 7
// are pointers 1, 2 and 3. A tap stores the next step and brings its page, until 8 ends the
// guidance.
TEST_F(HomeTest, TheGuidanceResumesAtItsNextStepAndEndsAfterTheThirdPointer) {
  const auto tapPage = [this](const std::string& value) {
    auto page = platform::findByValue(rt.display.stagePtr(), value);
    ASSERT_TRUE(page) << value;
    // The page found by value only proves that it is on screen. The tap goes to a fixed point away
    // from any particular control, and the page must take it there.
    rt.pointerDown(100, 100);
    rt.pointerUp(100, 100);
    clock.advance(300);
  };
  app->playerInfo.set("tutorial", 4);
  enter();
  clock.advance(600);
  tapPage("tutorial4");
  EXPECT_EQ(app->playerInfo.num("tutorial"), 5);
  EXPECT_TRUE(platform::findByValue(rt.display.stagePtr(), "tutorial-explain1")) << "pointer step 1 at once";

  // Starts over from pointer 2, as a player does who left the game halfway through.
  app->playerInfo.set("tutorial", 6);
  enter();
  clock.advance(600);
  tapPage("tutorial-explain2");
  EXPECT_EQ(app->playerInfo.num("tutorial"), 7);
  tapPage("tutorial-explain3");
  EXPECT_EQ(app->playerInfo.num("tutorial"), 8);
  EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "tutorial-explain3")) << "the guidance is over";
}

TEST_F(HomeTest, AChosenEndingIsNeverAskedForAgain) {
  for (const char* chosen : {"happy_end", "super_happy_end"}) {
    // Both marks are cleared before one is set, so the second round tests the super happy end
    // alone.
    for (const char* key : {"happy_end", "super_happy_end"}) app->playerInfo.playerInfoData[key] = 0;
    app->playerInfo.set(chosen, 1);
    app->playerInfo.set("storyPhase", 14);
    app->playerInfo.set("ticket", 3);
    enter();
    tapStoryButton();
    EXPECT_FALSE(rt.native.alertOpen()) << chosen;
    EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen") << chosen;
  }
}

// Grade 1 adds 5 love points and grade 3 adds 1, so 10 becomes 15 or 11. A grade that is out of
// range, fractional or text adds nothing and stays in the record, while one that was shown is
// removed so that it cannot pay twice.
TEST_F(HomeTest, OnlyAGradeOfOneToThreeShowsAReaction) {
  struct Case {
    json stored;
    bool shown;
    int gain;
  } cases[] = {{1, true, 5}, {3, true, 1}, {0, false, 0}, {4, false, 0}, {2.5, false, 0}, {"x", false, 0}};
  for (const Case& c : cases) {
    app->playerInfo.set("love_point", 10);
    app->playerInfo.set("response", c.stored);
    enter();
    clock.advance(600);
    // The reaction is recognised by its close button. A grade of 0 follows a shown one, so a popup
    // left over from the entry before would be caught here.
    EXPECT_EQ(platform::findByValue(rt.display.stagePtr(), "close") != nullptr, c.shown) << c.stored;
    EXPECT_EQ(app->playerInfo.num("love_point"), 10 + c.gain) << c.stored;
    EXPECT_EQ(app->playerInfo.playerInfoData.contains("response"), !c.shown) << c.stored;
  }
}

TEST_F(HomeTest, TheDailyShareIsOfferedOnEntryOnceTheAccountIsKnown) {
  app->flags.isRewarded = app->flags.isDeveloped = false;
  app->playerInfo.set("tutorial", 8);
  enter();
  EXPECT_FALSE(rt.native.alertOpen()) << "no account yet";
  // Set between two entries: the first must stay quiet, and the second must offer without waiting
  // for an event from the account.
  app->user_model.userInfoData["is_incentive"] = 1;
  enter();
  EXPECT_EQ(rt.native.topAlertTitle(), "☆1日1回特別チャンス☆");
  // The second button does not go on to the share, and still the day's offer is used up.
  rt.native.answerAlert(2);
  enter();
  EXPECT_FALSE(rt.native.alertOpen()) << "once a day";
}

// Uses a resources folder of its own, because the records it needs are faulty ones.
TEST(MissionModel, ARecordWithoutCharmPointsIsPassedOver) {
  testing_support::TempDir dir;
  platform::Settings settings = testing_support::testSettings(dir.path());
  // Must be set before the runtime is built from these settings.
  settings.resources = dir.path() / "resources";
  std::filesystem::create_directories(settings.resources / "Json");
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the app can read it. All three records fit the story stage; the first has no points and
  // the second has text for them, so the third must be picked.
  std::ofstream(settings.resources / "Json" / "mission_data.json")
      << R"([{"id": 1, "story": 1}, {"id": 2, "story": 1, "point": "many"}, {"id": 3, "story": 1, "point": 300}])";
  platform::Runtime rt(settings);
  platform::Headless clock(rt);
  App app(rt, "", true);
  app.playerInfo.init();
  app.playerInfo.set("storyPhase", 1);
  auto mission = app.mission_model.make();
  ASSERT_TRUE(mission->get_mission().is_object());
  EXPECT_EQ(mission->get_mission()["id"], 3);
  app.playerInfo.set("strength", 100);
  // 300 - 100 = 200 points are still missing. Had a faulty record been taken with its points as 0,
  // the difference would not be above zero.
  EXPECT_EQ(mission->get_diff(), 200) << "it does not clear by itself";
  app.playerInfo.set("strength", 300);
  EXPECT_LE(mission->get_diff(), 0);
  // Clearing goes on from the record that was used: after id 3 comes 4, although the player began
  // before the two that were passed over.
  EXPECT_EQ(mission->clear(), 4);
  EXPECT_EQ(app.playerInfo.num("mission"), 4);
}

// The hero floats and blinks and, tapped, says a comment in a growing bubble: drawn only where it
// changed, the home scene is what a whole drawing is.
TEST_F(HomeTest, DrawnInPartsTheHomeSceneIsTheSameAsDrawnWhole) {
  app->playerInfo.playerInfoData.update({{"tutorial", 8}, {"prologue", 1}});
  enter();
  // With a single comment to choose from, the bubble's text is the same at each run.
  app->avatar_model.comment = {"今日もがんばろう"};
  platform::Canvas parts(static_cast<int>(app->config.W), static_cast<int>(app->config.H));
  // The canvas first needs one painting to start from; the comparison then carries it forward part
  // by part. An empty string from it means that no difference was found.
  parts.paint(rt);
  EXPECT_EQ(testing_support::partsDifferFromWhole(rt, clock, parts, 2500), "");
  const float x = app->config.W / 2, y = 350;  // on the hero's face
  rt.pointerDown(x, y);
  rt.pointerUp(x, y);
  clock.frame();
  // Without a bubble the second comparison would pass and say nothing about its growing.
  ASSERT_TRUE(app->avatar.bubbleText());
  EXPECT_EQ(testing_support::partsDifferFromWhole(rt, clock, parts, 1000, 2), "");
}
