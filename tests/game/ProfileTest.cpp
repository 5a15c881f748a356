// The profile card: the player's values, and renaming the heroine from it.
#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

struct ProfileTest : AppFixture {
  explicit ProfileTest(std::string platformName = platform::DeviceInfo{}.platformName)
      : AppFixture(std::move(platformName)) {
    app->playerInfo.init();
    // The ad settings have come: shows are recorded at once.
    app->ads.initialised = true;
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
  }
  void open() {
    app->sceneFlow.openOverlay("Controller.profile");
    clock.advance(300);
  }
  // A tap on the control carrying `value`, and the time it leaves for what it starts.
  void tap(const std::string& value) {
    press(value);
    clock.advance(300);
  }
  void press(const std::string& value) {
    auto obj = platform::findByValue(rt.display.stagePtr(), value);
    ASSERT_TRUE(obj) << value;
    const auto b = obj->contentBounds();
    rt.pointerDown((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    rt.pointerUp((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  void typeInto(const std::string& field, const std::string& text) {
    auto f = rt.native.findTextField(field);
    ASSERT_TRUE(f) << field;
    rt.native.focusTextField(f.get());
    while (!f->text().empty()) f->deleteBackward();
    if (!text.empty()) f->insertText(text);
    rt.native.focusTextField(nullptr);
  }
  // The naming panel's picture as it shows now: the first picture of the group holding "save".
  platform::Bounds panelArt() {
    auto save = platform::findByValue(rt.display.stagePtr(), "save");
    if (!save) return {};
    for (const auto& child : save->parent()->children())
      if (child->kind() == platform::Kind::Image) return child->contentBounds();
    return {};
  }
  // A field's place on the panel's picture, as fractions of the picture's width and height.
  platform::Point onArt(const std::string& field) {
    const platform::Bounds art = panelArt(), f = rt.native.findTextField(field)->bounds();
    return {((f.xMin + f.xMax) / 2 - art.xMin) / art.width(), ((f.yMin + f.yMax) / 2 - art.yMin) / art.height()};
  }
  void expectOnArt(const std::string& field, platform::Point at, const std::string& when) {
    const platform::Point now = onArt(field);
    EXPECT_NEAR(now.x, at.x, 0.01) << field << " " << when;
    EXPECT_NEAR(now.y, at.y, 0.01) << field << " " << when;
  }
};

// The same on a phone, whose keyboard rises over the lower half of the screen.
struct ProfileOnPhoneTest : ProfileTest {
  ProfileOnPhoneTest() : ProfileTest("Android") {}
};

}  // namespace

// Her figure from the tap game stands beside the values, facing them, idling in place.
TEST_F(ProfileTest, HerFigureIdlesInPlaceFacingTheValues) {
  open();
  const auto standing = rt.display.loadPicture(settings.resources / "Images/charge/player/1/1.png");
  std::shared_ptr<platform::Group> figure;
  std::vector<platform::ObjectPtr> todo{rt.display.stagePtr()};
  while (!todo.empty() && !figure) {
    auto g = std::dynamic_pointer_cast<platform::Group>(todo.back());
    todo.pop_back();
    if (!g) continue;
    for (const auto& c : g->children()) todo.push_back(c);
    auto first = g->numChildren() == 4 ? std::dynamic_pointer_cast<platform::Image>(g->child(0)) : nullptr;
    if (first && first->picture() == standing) figure = g;
  }
  ASSERT_TRUE(figure);
  EXPECT_EQ(figure->xScale, -1) << "mirrored";
  const auto at = figure->contentBounds();
  std::string frames;
  for (int i = 0; i < 8; ++i) {
    frames += figure->child(1)->isVisible ? '2' : '1';
    clock.advance(500);
  }
  EXPECT_TRUE(frames == "12121212" || frames == "21212121") << frames;
  const auto later = figure->contentBounds();
  EXPECT_EQ(later.xMin, at.xMin) << "it does not walk";
  EXPECT_EQ(later.yMin, at.yMin);
  EXPECT_LT(at.xMax, app->config.W / 2) << "on the card's left, beside the values";
}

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

TEST_F(ProfileTest, TheNameFieldsOpenWithThePanelOnItsPicture) {
  open();
  press("name");
  // Frame by frame while the panel grows, then at rest.
  struct Seen {
    float artHeight, fieldHeight;
    platform::Point last, first;
  };
  std::vector<Seen> opening;
  for (int frame = 1; frame <= 12; ++frame) {
    clock.frame();
    opening.push_back({panelArt().height(), rt.native.findTextField("last")->bounds().height(), onArt("last"),
                       onArt("first")});
  }
  clock.advance(100);
  const platform::Bounds rest = panelArt();
  const float restField = rt.native.findTextField("last")->bounds().height();
  const platform::Point last = onArt("last"), first = onArt("first");
  EXPECT_LT(opening.front().artHeight, rest.height() / 2) << "the panel opens from thin";
  // The fields grow with the panel, at their places on its picture.
  for (std::size_t i = 0; i < opening.size(); ++i) {
    const Seen& seen = opening[i];
    EXPECT_NEAR(seen.fieldHeight, restField * seen.artHeight / rest.height(), 0.5) << "frame " << i + 1;
    for (const auto& [now, atRest] : {std::pair{seen.last, last}, std::pair{seen.first, first}}) {
      EXPECT_NEAR(now.x, atRest.x, 0.01) << "frame " << i + 1;
      EXPECT_NEAR(now.y, atRest.y, 0.01) << "frame " << i + 1;
    }
  }
  // On the desktop nothing hides the fields: editing leaves the panel where it is.
  rt.native.focusTextField(rt.native.findTextField("first").get());
  clock.advance(200);
  EXPECT_NEAR(panelArt().yMin, rest.yMin, 0.01);
  expectOnArt("first", first, "while editing");
}

TEST_F(ProfileOnPhoneTest, ThePanelRisesWhileANameIsTypedAndComesBackHoweverFast) {
  open();
  tap("name");
  const platform::Bounds rest = panelArt();
  const platform::Point last = onArt("last"), first = onArt("first");
  rt.native.focusTextField(rt.native.findTextField("last").get());
  clock.advance(50);
  expectOnArt("last", last, "while the panel rises");
  clock.advance(100);
  EXPECT_NEAR(panelArt().yMin, rest.yMin - app->config.H / 2, 0.01) << "half a screen up while typing";
  expectOnArt("last", last, "risen");
  rt.native.focusTextField(nullptr);
  clock.advance(150);
  EXPECT_NEAR(panelArt().yMin, rest.yMin, 0.01);
  // An edit over before the panel has moved at all, then "いいえ": all at rest on the card.
  typeInto("last", "佐藤");
  clock.advance(150);
  EXPECT_NEAR(panelArt().yMin, rest.yMin, 0.01);
  expectOnArt("last", last, "after a fast edit");
  expectOnArt("first", first, "after a fast edit");
  tap("save");
  rt.native.answerAlert(2);
  clock.advance(150);
  EXPECT_NEAR(panelArt().yMin, rest.yMin, 0.01);
  expectOnArt("last", last, "after いいえ");
}

// Escape closes the card as its back control does (the card's placement goes with it); with no
// overlay open it does nothing.
TEST_F(ProfileTest, EscapeClosesTheCardAsItsBackControlDoes) {
  EXPECT_FALSE(rt.keyDown("escape"));
  open();
  ASSERT_FALSE(rt.scenes.overlayName().empty());
  EXPECT_TRUE(rt.keyDown("escape"));
  clock.advance(300);
  EXPECT_TRUE(rt.scenes.overlayName().empty());
  EXPECT_FALSE(app->ads.showing_ads.count("profile_interstitial"));
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.play");
}
