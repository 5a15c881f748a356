// The home scene's ways back: the candy recovery popup and the review prompt at stage 4.
#include <gtest/gtest.h>

#include <fstream>

#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"

using namespace game;
using testing_support::AppFixture;
using testing_support::ScriptedServer;

namespace {

// The popup and the review prompt talk to a server and are reached by real taps, so the scripted
// server is installed before anything is asked, and the helpers go through the display and its
// pointer events.
struct HomeRecoveryTest : AppFixture {
  ScriptedServer server;
  HomeRecoveryTest() {
    server.install(rt);
    testing_support::pastTheStart(*app);
    // The guidance counts up to 8 and is over there, so none of its pages lies over the buttons
    // these tests tap.
    app->playerInfo.set("tutorial", 8);
    app->playerInfo.set("storyPhase", 2);
    // Today's candies were given at the start, as the start scene does.
    app->playerInfo.set("ticket_date", localDateNumber(rt.now()));
  }
  // The home scene can be entered again from itself, which the loops below rely on to begin a case
  // afresh.
  void enter() {
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
  }
  void press(const platform::ObjectPtr& obj) {
    const auto b = obj->contentBounds();
    rt.pointerDown((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    rt.pointerUp((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so a missing button is
  // followed by the failures it causes.
  void tapValue(const std::string& value) {
    auto obj = platform::findByValue(rt.display.stagePtr(), value);
    ASSERT_TRUE(obj) << value;
    press(obj);
  }
  // The popup's candy button for `n`, shown or not.
  platform::ObjectPtr candy(int n) {
    // Walks the display tree with a stack of its own. The home's button that opens the popup has
    // the value "recover" too, so the number in params must match as well. Hidden buttons are
    // returned, which lets a test tell "present but invisible" from nullptr, the sign that the
    // popup is closed.
    std::vector<platform::ObjectPtr> todo{rt.display.stagePtr()};
    while (!todo.empty()) {
      auto obj = todo.back();
      todo.pop_back();
      if (obj->value == "recover" && obj->params == n) return obj;
      if (auto g = std::dynamic_pointer_cast<platform::Group>(obj))
        for (const auto& c : g->children()) todo.push_back(c);
    }
    return nullptr;
  }
  void servePicture() {
    // Opened as binary so that the image's bytes reach the game unaltered. Call this before
    // entering the home scene at stage 4.
    std::ifstream picture(settings.resources / "Images/play/recover/bg.png", std::ios::binary);
    server.replies["assets/solvane_review.jpg"] = {200, std::string(std::istreambuf_iterator<char>(picture), {})};
  }
};

}  // namespace

// What moves is the smallest of the tapped number, the reserve and the room left up to five. With
// 4 ready, 3 in reserve and 3 tapped there is room for one, so the counts become 5 and 2.
TEST_F(HomeRecoveryTest, TheCandyPopupMovesTheTappedNumberFromTheReserve) {
  struct Case {
    double ready, reserve;
    int tapped;  // 0: closed instead
    double readyAfter, reserveAfter;
  } cases[] = {
      {4, 3, 3, 5, 2},  // only one fits
      {1, 5, 2, 3, 3},
      {5, 3, 1, 5, 3},  // nothing can move, and it is told all the same
      {2, 2, 0, 2, 2},
  };
  for (const Case& c : cases) {
    app->playerInfo.set("ticket", c.ready);
    app->playerInfo.set("sub_ticket", c.reserve);
    enter();
    // Checked before the popup opens; otherwise finding the footer hidden later would say little.
    ASSERT_TRUE(app->ads.showing_ads.count("footer"));
    tapValue("recover");
    clock.advance(300);
    // All five buttons exist whatever the reserve is; a reserve of 3 shows 1 to 3 and hides 4 and
    // 5.
    for (int n = 1; n <= 5; ++n) {
      ASSERT_TRUE(candy(n)) << n;
      EXPECT_EQ(candy(n)->isVisible, n <= c.reserve) << c.reserve << " in reserve, candy " << n;
    }
    EXPECT_TRUE(app->ads.showing_ads.count("recover_interstitial"));
    EXPECT_TRUE(app->ads.hidden.count("footer")) << "the home's placements leave the screen";
    if (c.tapped) {
      press(candy(c.tapped));
      EXPECT_EQ(rt.native.topAlertTitle(), "");
      EXPECT_EQ(rt.native.topAlertMessage(), "キャンディが回復しました");
      EXPECT_TRUE(candy(1)) << "open until the alert is answered";
      rt.native.answerAlert(1);
    } else {
      tapValue("close");
    }
    clock.advance(300);
    EXPECT_FALSE(candy(1)) << "closed";
    EXPECT_FALSE(app->ads.showing_ads.count("recover_interstitial"));
    EXPECT_TRUE(app->ads.hidden.empty()) << "and the placements back";
    EXPECT_EQ(app->playerInfo.num("ticket"), c.readyAfter);
    EXPECT_EQ(app->playerInfo.num("sub_ticket"), c.reserveAfter);
  }
}

// At stage 4 a stored review of 0 or -3 lets the prompt come, while -4 or the rewarded flag holds
// it back.
TEST_F(HomeRecoveryTest, StageFourAsksForAReviewUntilItIsAnswered) {
  servePicture();
  struct Case {
    double stage, review;
    bool rewarded, shown;
  } cases[] = {
      {4, 0, false, true}, {5, 0, false, false}, {4, -4, false, false}, {4, -3, false, true}, {4, 0, true, false},
  };
  // The first case leaves its prompt open, so the second also proves that entering again takes it
  // down.
  for (const Case& c : cases) {
    app->playerInfo.set("storyPhase", c.stage);
    app->playerInfo.set("review", c.review);
    app->flags.isRewarded = c.rewarded;
    enter();
    clock.advance(800);
    EXPECT_EQ(app->review.showing(), c.shown) << c.stage << " " << c.review << " " << c.rewarded;
  }
  // The last prompt shown: closed at stage 4, it stays away for good.
  app->flags.isRewarded = false;
  // The stage is still 4 from the last case. Closing must store -4, the value the third case above
  // shows to be enough to keep the prompt away.
  app->playerInfo.set("review", 0);
  enter();
  clock.advance(800);
  ASSERT_TRUE(app->review.showing());
  tapValue("close");
  EXPECT_EQ(app->playerInfo.num("review"), -4);
  enter();
  clock.advance(800);
  EXPECT_FALSE(app->review.showing());
}

TEST_F(HomeRecoveryTest, AReviewFromHomeRaisesTheTapGamesLimitForItsNextVisit) {
  servePicture();
  app->playerInfo.set("storyPhase", 4);
  enter();
  clock.advance(800);
  ASSERT_TRUE(app->review.showing());
  tapValue("review");
  EXPECT_TRUE(app->review.pagePending);
  rt.suspend();
  // The clock runs on while the app is suspended, so at the resume the player has been gone for 11
  // seconds. The reward is looked for only after that.
  clock.advance(11000);
  rt.resume();
  EXPECT_EQ(rt.native.topAlertTitle(), "☆上限UP☆");
  EXPECT_EQ(rt.native.topAlertMessage(), "アイテムの上限が増えました");
  EXPECT_EQ(app->playerInfo.num("potionLimit"), 25);
  EXPECT_EQ(app->playerInfo.num("review"), 1);
  rt.native.answerAlert(1);
  // The new limit is stored in the player record first; the charge model is checked once its scene
  // has been entered and has taken it over.
  app->sceneFlow.changeScene("Controller.charge");
  clock.advance(50);
  EXPECT_EQ(app->charge_model.potionLimit, 25);
}
