// The hero on the home screen: the server's comments for the stage, the bubble, his voice on a
// tap, and the comment cycle.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

struct AvatarTest : AppFixture {
  std::ostringstream trace;
  AvatarTest() {
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([](const platform::HttpRequest&) {
      platform::HttpResponse a;
      a.status = 200;
      a.isError = false;
      // The quoted "5" counts as a number, so the second row starts at stage 5. The third row has
      // no text, and none of the stages tested gets anything from it.
      a.body = R"([[1, 5, "A"], ["5", 9, "B"], [1, 2]])";
      return std::pair{a, 10.0};
    }));
    rt.trace.enable(trace);
    app->sound.init();
    app->playerInfo.init();
    app->avatar_model.init();
    clock.advance(50);
    root = rt.display.newGroup(nullptr);
  }
  void tapAvatar() {
    rt.pointerDown(app->config.W / 2, app->config.H - 300);
    rt.pointerUp(app->config.W / 2, app->config.H - 300);
  }
  std::string said() const { return app->avatar.bubbleText() ? app->avatar.bubbleText()->text() : ""; }
  std::shared_ptr<platform::Group> root;
};

}  // namespace

// A row covers its first stage but not its last: stage 4 lies between 1 and 5 and hears A, stage 5
// already belongs to B, and 9 is past B's end. There the list must come out empty, without the
// texts of the stage before.
TEST_F(AvatarTest, EachStageHearsItsOwnRows) {
  const struct {
    double stage;
    std::vector<std::string> texts;
  } cases[] = {{4, {"A"}}, {5, {"B"}}, {9, {}}};
  for (const auto& c : cases) {
    app->avatar_model.get_comment(c.stage);
    EXPECT_EQ(app->avatar_model.comment, c.texts) << c.stage;
  }
}

TEST_F(AvatarTest, ATapPlaysAVoiceAndSaysAComment) {
  app->avatar.create(*root, 5);
  clock.advance(400);
  tapAvatar();
  EXPECT_EQ(said(), "B");
  EXPECT_NE(trace.str().find("sound play avatar/"), std::string::npos) << trace.str();
  // No row for the stage: the voice only.
  app->avatar.create(*root, 12);
  clock.advance(400);
  tapAvatar();
  // The bubble of stage 5 must not outlive the second create; 12 matches no row, so nothing
  // replaces it.
  EXPECT_EQ(said(), "");
}

TEST_F(AvatarTest, TheCycleSpeaksAboutEveryOtherTenSecondsUntilStopped) {
  app->avatar.create(*root, 2);
  app->avatar.comment();
  int bubbles = 0;
  for (int step = 0; step < 60; ++step) {
    // Clearing the bubble first means that one found after the step was spoken within it. About
    // half of the 60 steps should count, so the bounds accept 16 to 44.
    app->avatar.destroyComment();
    clock.advance(10000);
    bubbles += said() == "A";
  }
  EXPECT_GT(bubbles, 15);
  EXPECT_LT(bubbles, 45);
  app->avatar.stopComment();
  EXPECT_FALSE(app->avatar.alive());
  clock.advance(60000);
  EXPECT_EQ(said(), "");
  app->avatar.destroy();
  EXPECT_EQ(root->numChildren(), 0u);
}
