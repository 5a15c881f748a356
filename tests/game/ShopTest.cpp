// The shop over the scenes: its ways in, its list from the server, the reward entry, a fetch
// given up, and what it puts back when it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "Controller/shop.hpp"
#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"

using namespace game;
using testing_support::AppFixture;
using testing_support::ScriptedServer;
using testing_support::serverAsset;

namespace {

// A complete reward record. The tests copy it and remove or change one field at a time to see
// which ones an entry cannot do without.
const json kEntry = {{"product_id", "brinelle"}, {"name", "ブリネルの花屋さん"}, {"price", "薔薇1個プレゼント"},
                     {"image", "http://h/side/ternoka/solvane/assets/brinelle_icon.png"},
                     {"url", "http://h/side/ternoka/solvane/store.php"}, {"item", 1}};

// Puts a scripted server behind the app and gives helpers that act as a player would, by pressing
// on the stage and letting time pass.
struct ShopTest : AppFixture {
  ScriptedServer server;
  std::ostringstream trace;

  // The server and its answers are in place before the app is taken past its start, so requests
  // made from then on meet them. The user's id 8 and 2 roses are the values the tests later look
  // for in the form and in the rose line.
  ShopTest() {
    rt.trace.enable(trace);
    server.install(rt);
    server.answer("resource/reward.php", json::array({kEntry}));
    for (const char* picture : {"reward.png", "brinelle_icon.png"})
      server.replies[std::string("assets/") + picture] = {200, serverAsset(picture), 20};
    testing_support::pastTheStart(*app);
    app->playerInfo.set("tutorial", 8);
    app->user_model.userInfoData = {{"id", 8}, {"token", "tk"}, {"item", 2}};
  }
  // The cast is unchecked: it relies on the table holding a shop under scenes::shop.
  shop_view& view() { return static_cast<shop&>(*app->scene(scenes::shop)).view(); }
  void enter(const char* scene) {
    app->sceneFlow.changeScene(scene);
    clock.advance(50);
  }
  // Opens the shop and waits for its opening and its content.
  void open() {
    openShop(*app);
    clock.advance(1000);
  }
  // Down and up at one point with no time or movement between them make a tap.
  void press(float x, float y) {
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
  }
  // Presses the centre of the object carrying this value, so the object must be on the stage and
  // uncovered there. A failed ASSERT leaves only this helper; the calling test goes on.
  void tapValue(const std::string& value) {
    auto obj = platform::findByValue(rt.display.stagePtr(), value);
    ASSERT_TRUE(obj) << value;
    const auto b = obj->contentBounds();
    press((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  bool shopShows() const { return rt.scenes.overlayName() == scenes::shop; }
  // Searches everything traced since the fixture was built, so it tells that something happened,
  // not when.
  bool traced(const std::string& line) const { return trace.str().find(line) != std::string::npos; }
};

}  // namespace

TEST_F(ShopTest, TheRewardEntryComesFirstUnlessAModeIsOnOrTheRecordCannotBeUsed) {
  struct Case {
    const char* what;
    bool rewarded, developed;
    json content;
    // Whether the reward entry is expected to show.
    bool entry;
  };
  // Three copies with one defect each: no product id, no address, and an address that is not a web
  // one. Any of these keeps the entry out.
  json noId = kEntry, noUrl = kEntry, notWeb = kEntry;
  noId.erase("product_id");
  noUrl.erase("url");
  notWeb["url"] = "file:///etc/passwd";
  // One broken record does not spoil the list: in the case with "x", noId and kEntry the first two
  // are passed over and the third is shown. A bare object is refused even though it has a product
  // id, because a list is expected.
  const Case cases[] = {
      {"neither mode", false, false, json::array({kEntry}), true},
      {"the rewarded mode", true, false, json::array({kEntry}), false},
      {"the developed mode", false, true, json::array({kEntry}), false},
      {"no product id", false, false, json::array({noId}), false},
      {"no address", false, false, json::array({noUrl}), false},
      {"an address the browser is not given", false, false, json::array({notWeb}), false},
      {"a usable record after a broken one", false, false, json::array({"x", noId, kEntry}), true},
      {"not a list", false, false, json{{"product_id", "brinelle"}}, false},
  };
  enter(scenes::play);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The modes and the answer are set before opening, since the shop asks the server and builds
    // its list anew each time it opens.
    app->flags.isRewarded = c.rewarded;
    app->flags.isDeveloped = c.developed;
    server.answer("resource/reward.php", c.content);
    open();
    ASSERT_TRUE(shopShows());
    EXPECT_FALSE(app->lib.modalShowing());
    const std::vector<std::string> texts = view().texts();
    // Guards the two indexed reads below; the third text allows for the notes.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "あなたの薔薇：2個");
    EXPECT_EQ(view().rewardEntry() != nullptr, c.entry);
    // Compared in both directions: without an entry, its title must not stand in second place
    // either.
    EXPECT_EQ(texts[1] == "ブリネルの花屋さん", c.entry) << "the entry's title comes right after the rose count";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "薔薇について"), texts.end()) << "the notes stay in every mode";
    if (c.entry) {
      // Centred, 220 below the list's top, inside its frame.
      const auto b = view().rewardEntry()->contentBounds();
      EXPECT_NEAR((b.xMin + b.xMax) / 2, app->config.W / 2, 1);
      EXPECT_NEAR((b.yMin + b.yMax) / 2, 250 + 220, 1);
    }
    // Closes the shop and waits for it to go, so that the next case starts from the scene below.
    tapValue("back");
    clock.advance(400);
  }
}

TEST_F(ShopTest, AnEntryWithoutNameOrPriceShowsThePlaceholders) {
  json bare = kEntry;
  // A missing name and an empty price are two ways of having no text, and each gets its
  // placeholder. Unlike a missing id or address, neither keeps the entry from showing.
  bare.erase("name");
  bare["price"] = "";
  server.answer("resource/reward.php", json::array({bare}));
  enter(scenes::play);
  open();
  const std::vector<std::string> texts = view().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), shop_view::kNoName), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), shop_view::kNoPrice), texts.end());
}

TEST_F(ShopTest, TheEntryOpensItsPageAsksForTheRewardAndTakesTheCountFromTheAnswerOnly) {
  // The answer takes 500 ms, which leaves time to look at the count between the request and the
  // reply. The record's item is 1 and my_item is 5, so 2 roses would become 3 by local counting
  // but 5 by the answer.
  server.answer("incentive/reward.php", {{"result", "success"}, {"my_item", 5}}, 500);
  enter(scenes::charge);
  open();
  std::vector<Event> taps;
  auto heard = view().listen([&](const Event& e) {
    if (e.name == shop_view::kTapEvent) taps.push_back(e);
  });
  tapValue("reward");
  // Checked before the clock moves: the page opens within the tap itself and does not wait for the
  // server.
  EXPECT_TRUE(traced("open-url /side/ternoka/solvane/store.php"));
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_FALSE(taps[0].fields.contains("value")) << "no value: the scene does nothing more with it";
  EXPECT_EQ(taps[0]["params"], kEntry);
  // 100 of the 500 ms: the request has gone out but its answer has not come.
  clock.advance(100);
  const auto asked = server.to("incentive/reward.php");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].form.at("product_id"), "brinelle");
  EXPECT_EQ(asked[0].form.at("uid"), "8");
  EXPECT_EQ(app->user_model.num("item", 0), 2) << "nothing counted before the server answers";
  EXPECT_EQ(view().roseLine()->text(), "あなたの薔薇：2個");
  // 700 ms after the tap, so the answer is in.
  clock.advance(600);
  EXPECT_EQ(app->user_model.num("item", 0), 5);
  EXPECT_EQ(view().roseLine()->text(), "あなたの薔薇：5個");
  EXPECT_TRUE(shopShows());
  EXPECT_FALSE(rt.native.alertOpen());
  // The tap game under the shop shows the same count once the shop has closed.
  tapValue("back");
  clock.advance(400);
  // The gain is logged with the product id appended to the reward type.
  EXPECT_TRUE(traced("analytics item-get {\"level\":1,\"stage\":1,\"type\":\"reward-brinelle\"}"));
}

TEST_F(ShopTest, AFetchGivenUpTakesTheModalAwayAndSaysWhyOnAnEmptyList) {
  // Every request for the list fails with status 500 and an empty body, so the fetch can end only
  // by being given up.
  server.replies["resource/reward.php"] = {500, "", 20};
  enter(scenes::play);
  openShop(*app);
  clock.advance(600);
  EXPECT_TRUE(app->lib.modalShowing()) << "while the content is on its way";
  // Long enough for the fetch to stop waiting by itself and put up its alert.
  clock.advance(70000);
  ASSERT_EQ(rt.native.topAlertTitle(), "通信エラー");
  // This button gives the fetch up, after which the modal must go, or it would stay over the shop.
  rt.native.answerAlert(1);
  clock.advance(300);
  EXPECT_FALSE(app->lib.modalShowing());
  // The message stands alone: neither the rose count nor the notes are shown without the server's
  // list.
  EXPECT_EQ(view().texts(), std::vector<std::string>{shop::kUnreachable});
  EXPECT_EQ(view().rewardEntry(), nullptr);
  tapValue("back");
  clock.advance(400);
  EXPECT_FALSE(shopShows()) << "the shop still closes";
}

TEST_F(ShopTest, EveryWayInPutsThePlacementsAsideAndBackBringsThemBack) {
  struct Case {
    const char* what;
    const char* scene;
    // The player's steps from the scene to the shop, run once the scene has been entered.
    std::function<void()> way;
  };
  // Gives the alert 50 ms to appear before pressing one of its buttons. In the cases below button
  // 2 of the mission and button 1 of the purchase question lead to the shop.
  auto answer = [this](int button) {
    clock.advance(50);
    ASSERT_TRUE(rt.native.alertOpen());
    rt.native.answerAlert(button);
  };
  const Case cases[] = {
      {"the home's shop tab", scenes::play, [&] { tapValue("shop"); }},
      {"the home's purchase button", scenes::play, [&] { tapValue("purchase"); }},
      {"the mission's item clear", scenes::play,
       [&] {
         tapValue("mission");
         answer(2);
       }},
      {"the tap game's shop tab", scenes::charge, [&] { tapValue("shop"); }},
      {"the tap game's purchase question", scenes::charge,
       [&] {
         tapValue("consume");
         answer(1);
       }},
      {"the album's shop tab", scenes::album, [&] { tapValue("shop"); }},
  };
  // A stage with a mission, and no rose: the rose counter asks whether to buy one.
  app->playerInfo.set("storyPhase", 2);
  app->user_model.userInfoData["item"] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter(c.scene);
    // Placed after the scene is entered, because a scene change removes the ads that are showing.
    app->ads.show("banner_under_test", {{"x", 0}, {"y", 0}});
    c.way();
    clock.advance(1000);
    ASSERT_TRUE(shopShows());
    EXPECT_TRUE(traced("overlay Controller.shop"));
    EXPECT_TRUE(app->ads.hidden.count("banner_under_test")) << "out of view while the shop shows";
    // Only placements on show are put aside; this one must not be caught up with them.
    EXPECT_FALSE(app->ads.hidden.count("interstitial"));
    tapValue("back");
    clock.advance(400);
    EXPECT_FALSE(shopShows());
    EXPECT_TRUE(app->ads.hidden.empty()) << "back on the screen";
    // Hiding is not removing: the placement stays in showing_ads throughout, which is what lets it
    // come back.
    EXPECT_TRUE(app->ads.showing_ads.count("banner_under_test"));
    EXPECT_EQ(app->sceneFlow.currentSceneName(), c.scene) << "the scene below stays";
    // Clears the placement so that the next case adds its own.
    app->ads.remove("banner_under_test");
  }
}

TEST_F(ShopTest, TheHerosCommentsWaitWhileTheShopShows) {
  // The comments must be loaded before the scene is entered, hence the init and the 100 ms wait
  // that follow.
  server.answer("resource/avatar.php", json::array({json::array({1, 20, "また来てね"})}));
  app->avatar_model.init();  // the hero says the comments there are when he is made
  clock.advance(100);
  enter(scenes::play);
  clock.advance(12000);
  ASSERT_TRUE(app->avatar.alive());
  open();
  EXPECT_FALSE(app->avatar.bubbleText()) << "the bubble goes with the shop's opening";
  // Two minutes are far longer than the 10 s steps used below, so a cycle still running would have
  // had time to speak.
  clock.advance(120000);
  EXPECT_FALSE(app->avatar.bubbleText()) << "and none comes up under it";
  tapValue("back");
  int said = 0;
  for (int i = 0; i < 30; ++i) {
    // Removing the bubble at the start of each round means that one found 10 s later was made in
    // that round. Over 30 rounds, 300 s in all, more than 3 is enough, so the test does not depend
    // on exactly when he speaks.
    app->avatar.destroyComment();
    clock.advance(10000);
    said += app->avatar.bubbleText() != nullptr;
  }
  EXPECT_GT(said, 3) << "the cycle runs again once the shop has closed";
}

TEST_F(ShopTest, TheListScrollsByDraggingAndADragIsNoTap) {
  enter(scenes::play);
  open();
  auto* list = view().list();
  // The list shows H - 400 of its content. Without more content than that it could not scroll, and
  // the drags below would prove nothing.
  ASSERT_GT(list->scrollHeight(), app->config.H - 400) << "the content with the notes is longer than the list";
  // Moves in ten even steps, so the list sees a finger travelling and not a single jump.
  auto drag = [this](float from, float to) {
    rt.pointerDown(320, from);
    for (int step = 1; step <= 10; ++step) rt.pointerMove(320, from + (to - from) * static_cast<float>(step) / 10);
    rt.pointerUp(320, to);
  };
  // Dragging up by 200 scrolls down by the same 200.
  drag(900, 700);
  EXPECT_NEAR(list->scrollY(), 200, 1);
  // Another 600 would make 800, past the end, so the list stops where its last part is in view:
  // scrollHeight less the visible height.
  drag(900, 300);
  EXPECT_NEAR(list->scrollY(), list->scrollHeight() - (app->config.H - 400), 1) << "no further than its end";
  // Back at 0, the list again shows the entry where it was when the shop opened, ready for the
  // press below.
  drag(300, 1000);
  EXPECT_EQ(list->scrollY(), 0) << "nor above its top";
  // A drag that starts on the entry's button and comes back to it taps nothing.
  auto button = platform::findByValue(rt.display.stagePtr(), "reward");
  ASSERT_TRUE(button);
  const auto b = button->contentBounds();
  const float x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
  // Down and up are at the same point, just as in a tap; only the 100 travelled in between sets
  // this apart, so the list must remember the movement.
  rt.pointerDown(x, y);
  rt.pointerMove(x, y + 100);
  rt.pointerMove(x, y);
  rt.pointerUp(x, y);
  clock.advance(100);
  // In the reward test a tap's request has arrived after the same 100 ms, so an empty result here
  // means that no tap was taken.
  EXPECT_TRUE(server.to("incentive/reward.php").empty());
}
