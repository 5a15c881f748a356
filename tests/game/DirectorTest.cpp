// Stage lookup, the interstitial chance, the test tuning and the missions that gate the story.
#include <gtest/gtest.h>

#include "Module/fatal.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

struct DirectorTest : AppFixture {
  DirectorTest() {
    app->playerInfo.init();
    // The ad settings have come: shows are recorded at once.
    app->ads.initialised = true;
  }
  // How often in `draws` the interstitial is asked for.
  int interstitials(const json& interval, int draws) {
    int shown = 0;
    for (int i = 0; i < draws; ++i) {
      // Emptied before each draw; otherwise a show recorded by an earlier draw would be counted
      // again.
      app->ads.showing_ads.clear();
      app->director.createAds(interval);
      shown += static_cast<int>(app->ads.showing_ads.count("interstitial"));
    }
    return shown;
  }
};

}  // namespace

TEST_F(DirectorTest, TheStageIsHeldAtTheLastOne) {
  app->playerInfo.set("storyPhase", 20);
  EXPECT_EQ(app->director.getStage(), 16);
  app->playerInfo.playerInfoData.erase("storyPhase");
  EXPECT_EQ(app->director.getStage(), 1);
}

TEST_F(DirectorTest, TheInterstitialChanceIsTheShareOfMultiplesPastTheAccountsStage) {
  // Stage 3 is past the account's 2, so ads may come. With interval 1 every number is a multiple,
  // and all 50 draws show one.
  app->user_model.userInfoData["interstitial"] = 2;
  app->playerInfo.set("storyPhase", 3);
  EXPECT_EQ(interstitials(1, 50), 50);
  const int third = interstitials(3, 3000);
  // About 1000 of the 3000 draws are expected, with a standard deviation near 26. The bounds of
  // 840 and 1140 lie more than five deviations away, so chance alone hardly ever fails the test.
  EXPECT_GT(third, 3000 * 0.28);
  EXPECT_LT(third, 3000 * 0.38);
  app->playerInfo.set("storyPhase", 2);
  EXPECT_EQ(interstitials(1, 50), 0) << "at the account's stage, never";
  EXPECT_THROW(app->director.createAds(nullptr), ProgrammingError);
}

TEST_F(DirectorTest, TestModeShowsTheStageAndPutsTheTestTuningInPlace) {
  app->director.init();
  EXPECT_TRUE(app->playerInfo.playerInfoData.contains("beganTime"));
  EXPECT_FALSE(rt.native.alertOpen());
  EXPECT_EQ(app->config.storyLimit(1), 60);

  app->flags.isTested = true;
  app->director.init();
  EXPECT_EQ(rt.native.topAlertTitle(), "Debug Mode");
  EXPECT_EQ(app->config.storyLimit(1), 15);
  EXPECT_EQ(app->config.charge_helper_interval, 30);
  // The alert has to be answered first, or the check after the next init would find this one still
  // open.
  ASSERT_TRUE(rt.native.answerAlert(1));
  app->director.init();
  EXPECT_FALSE(rt.native.alertOpen()) << "the alert comes once a run";
}

TEST_F(DirectorTest, AMissionAppliesOnlyAtItsStageAndMovesOnWhenCleared) {
  // Stage and points are read from the shipped mission list, so the test follows that data instead
  // of repeating its numbers.
  const json missions = json::parse(*app->lib.readText("Json/mission_data.json", platform::Base::Resource));
  const int stage = missions[0]["story"].get<int>();
  const double point = missions[0]["point"].get<double>();
  app->playerInfo.set("storyPhase", stage + 1);
  EXPECT_TRUE(app->mission_model.make()->get_mission().is_null());
  app->playerInfo.set("storyPhase", stage);
  // An instance takes its mission when it is made, so a change of stage needs a new make().
  auto mission = app->mission_model.make();
  ASSERT_FALSE(mission->get_mission().is_null());
  app->playerInfo.set("strength", point - 5);
  // The difference is the mission's points less the current strength, read at the call: the same
  // instance gives 5 here and 0 or less once the points are reached.
  EXPECT_EQ(mission->get_diff(), 5);
  app->playerInfo.set("strength", point);
  EXPECT_LE(mission->get_diff(), 0);
  EXPECT_EQ(mission->clear(), 2);
  EXPECT_EQ(app->playerInfo.num("mission"), 2);
  EXPECT_FALSE(mission->get_mission().is_null()) << "an instance keeps the record it was made with";
  // Mission numbers start at 1, so the list's size is the last valid number and size + 1 is past
  // it.
  app->playerInfo.set("mission", static_cast<int>(missions.size()) + 1);
  for (int s = 1; s <= 16; ++s) {
    app->playerInfo.set("storyPhase", s);
    EXPECT_TRUE(app->mission_model.make()->get_mission().is_null()) << "past the last mission, at stage " << s;
  }
}
