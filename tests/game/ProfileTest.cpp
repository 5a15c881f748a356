// The profile card: the player's values, and renaming the heroine from it.
#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

struct ProfileTest : AppFixture {
  ProfileTest() {
    app->playerInfo.init();
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
  }
  void open() {
    app->sceneFlow.openOverlay("Controller.profile");
    clock.advance(300);
  }
  void tap(const std::string& value) {
    auto obj = platform::findByValue(rt.display.stagePtr(), value);
    ASSERT_TRUE(obj) << value;
    const auto b = obj->contentBounds();
    rt.pointerDown((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    rt.pointerUp((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    clock.advance(300);
  }
  void typeInto(const std::string& field, const std::string& text) {
    auto f = rt.native.findTextField(field);
    ASSERT_TRUE(f) << field;
    rt.native.focusTextField(f.get());
    while (!f->text().empty()) f->deleteBackward();
    if (!text.empty()) f->insertText(text);
    rt.native.focusTextField(nullptr);
  }
};

}  // namespace

TEST_F(ProfileTest, AnEmptiedFieldKeepsItsPartOfTheNameAndANoKeepsThePanelOpen) {
  open();
  tap("name");
  typeInto("last", "佐藤");
  typeInto("first", "");
  tap("save");
  EXPECT_EQ(rt.native.topAlertTitle(), "☆名前変更☆");
  EXPECT_EQ(app->playerInfo.playerInfoData["last_name"], "佐藤");
  EXPECT_EQ(app->playerInfo.playerInfoData["first_name"], "美咲");
  EXPECT_NE(app->lib.readText("playerInfo.txt")->find("佐藤"), std::string::npos) << "saved at once";
  rt.native.answerAlert(2);
  EXPECT_TRUE(rt.native.findTextField("last")) << "いいえ leaves the panel open";
  tap("save");
  rt.native.answerAlert(1);
  clock.advance(300);
  EXPECT_FALSE(rt.native.findTextField("last"));
  EXPECT_TRUE(app->ads.showing_ads.count("profile_interstitial"));
  tap("back");
  EXPECT_FALSE(app->ads.showing_ads.count("profile_interstitial"));
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.play");
  EXPECT_TRUE(rt.scenes.overlayName().empty()) << "the card is closed";
}

TEST_F(ProfileTest, TapsOnAClosingNamingPanelAreIgnored) {
  open();
  tap("name");
  auto save = platform::findByValue(rt.display.stagePtr(), "save");
  ASSERT_TRUE(save);
  const auto b = save->contentBounds();
  tap("save");
  rt.native.answerAlert(1);  // "はい": the panel closes with a 200 ms animation
  for (int i = 0; i < 3; ++i) {
    rt.pointerDown((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    rt.pointerUp((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    clock.advance(40);
  }
  EXPECT_FALSE(rt.native.alertOpen()) << "no second confirmation from a closing panel";
}
