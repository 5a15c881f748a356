// The ways back to a full field in the tap game: consuming a rose against the ledger, the rose
// for a video, the suggestion on an emptied field, and the review that raises the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"
#include "support/Taps.hpp"

using namespace game;
using testing_support::AppFixture;
using testing_support::ScriptedServer;
namespace fs = std::filesystem;

namespace {

using Buttons = std::vector<std::string>;

// Plays the tap game scene against a scripted server. A test lays out a field and the server's
// replies, enters the scene, then taps and answers alerts; the clock has to move after each step
// that waits for a reply, a video or an animation. The trace collects sounds, analytics and opened
// pages over the whole test, so a search in it also finds lines of earlier steps.
struct ChargeRecoveryTest : AppFixture {
  ScriptedServer server;
  std::ostringstream trace;
  int deals = 0;

  ChargeRecoveryTest() {
    rt.trace.enable(trace);
    server.install(rt);
    // Each deal asked for is a new one.
    server.onRequest = [this](const ScriptedServer::Request& r) {
      if (r.path.ends_with("get_item.php"))
        server.answer("item/get_item.php", {{"result", "success"}, {"deal_token", "Deal" + std::to_string(++deals)},
                                            {"consume_count", 4}, {"my_item", 2}});
    };
    testing_support::pastTheStart(*app);
    // One icon back every 1000 s: a field that fills is one a recovery filled.
    app->user_model.userInfoData = {{"id", 8}, {"token", "tk"}, {"item", 2}, {"recovery_time", 1000}};
  }
  // What an alert tells: its message, or the title of one without (the request layer's give-up).
  std::string told() const {
    // Alerts of the request layer are known by their title, the others by their message, so one
    // expected string in a case table can cover both.
    return rt.native.topAlertMessage().empty() || rt.native.topAlertTitle() == "通信エラー" ? rt.native.topAlertTitle()
                                                                                         : rt.native.topAlertMessage();
  }
  // A field of `count` icons of one doll, found there on entry.
  void field(int count, int doll = 1) {
    json cache = json::array();
    for (int i = 0; i < count; ++i)
      cache.push_back({{"key", "k" + std::to_string(i)}, {"value", app->doll_model.get(doll)}});
    ASSERT_EQ(app->lib.writeText("charge_data.txt", cache.dump()), 0);
    app->playerInfo.set("potion", count);
    app->playerInfo.set("recoveryTime", rt.now());
  }
  void enter() {
    app->sceneFlow.changeScene("Controller.charge");
    clock.advance(50);
  }
  void press(float x, float y) { testing_support::press(rt, x, y); }
  void tapValue(const std::string& value) { testing_support::tapValue(rt, value); }
  // Collects the first icon of the field, moved to a free place for the touch.
  void collectOne() {
    const std::string key = app->charge_model.data.front()["key"];
    auto obj = platform::findByValue(rt.display.stagePtr(), key);
    ASSERT_TRUE(obj) << key;
    obj->x = 520;
    obj->y = 200;
    press(obj->x, obj->y);
    clock.advance(600);  // the burst is over before the next touch there
  }
  void watchVideo() {
    // The close button is tapped only after the full length of the video, with 100 ms to spare.
    clock.advance(ads::kVideoMs + 100);
    tapValue("video-close");
  }
  // The consumption question answered "はい" from the rose counter.
  void consumeRose() {
    tapValue("consume");
    ASSERT_EQ(rt.native.topAlertTitle(), "☆チャージ回復の薔薇☆");
    rt.native.answerAlert(1);
    // This covers two requests in a row: the one for a deal, when none is at hand, and the
    // consumption itself.
    clock.advance(100);
  }
  bool journal(const std::string& token) const { return fs::exists(documents() / "deal" / (token + ".json")); }
  bool traced(const std::string& line) const { return trace.str().find(line) != std::string::npos; }
  // The digits the rose counter shows, read off the pictures in the top right corner.
  std::string roseCounter() {
    std::vector<std::pair<float, char>> shown;
    std::vector<platform::ObjectPtr> todo{rt.display.stagePtr()};
    while (!todo.empty()) {
      auto obj = todo.back();
      todo.pop_back();
      if (auto g = std::dynamic_pointer_cast<platform::Group>(obj))
        for (const auto& c : g->children()) todo.push_back(c);
      auto image = std::dynamic_pointer_cast<platform::Image>(obj);
      const auto b = obj->contentBounds();
      // Only pictures that start within 260 of the right edge and end above 110 belong to the
      // counter; digits elsewhere on the screen are left out.
      if (!image || b.xMin < app->config.W - 260 || b.yMax > 110) continue;
      for (char d = '0'; d <= '9'; ++d)
        if (image->picture() == rt.display.loadPicture(settings.resources / "Images/number" / (std::string(1, d) + ".png")))
          shown.emplace_back(b.xMin, d);
    }
    std::sort(shown.begin(), shown.end());
    std::string out;
    for (const auto& [x, d] : shown) out += d;
    return out;
  }
};

}  // namespace

TEST_F(ChargeRecoveryTest, ARoseFillsTheFieldWithOneRareIconAndTheCountFromTheAnswer) {
  field(3);
  server.answer("item/consume_unmanaged.php",
                {{"result", "success"}, {"my_item", 1}, {"next_deal_token", "Next1"}, {"consume_count", 5}});
  json journaled;
  // The fixture's hook is kept and called first, since replacing it outright would leave
  // get_item.php without a deal to hand out.
  const auto handOut = server.onRequest;
  server.onRequest = [&](const ScriptedServer::Request& r) {
    handOut(r);
    // Reads the journal at the moment the request arrives, which proves the order: a file written
    // only after sending would read as null here. The file itself is gone again once the server
    // has answered, as checked below.
    if (r.path.ends_with("consume_unmanaged.php"))
      journaled = json::parse(app->lib.readText("deal/" + r.form.at("deal_token") + ".json").value_or("null"));
  };
  enter();
  EXPECT_EQ(roseCounter(), "2");
  EXPECT_TRUE(server.requests.empty()) << "entering asks the ledger nothing";
  tapValue("consume");
  EXPECT_EQ(rt.native.topAlertMessage(), "チャージ回復の薔薇を消費してアイテムを全回復しますか？（レアアイテムも1つ確定！）");
  EXPECT_EQ(rt.native.topAlertButtons(), (Buttons{"はい", "いいえ"}));
  rt.native.answerAlert(1);
  // The modal has to be up as soon as the question is answered, before any reply, so that no
  // second tap can start another consumption.
  EXPECT_TRUE(app->lib.modalShowing());
  clock.advance(100);

  const auto sent = server.to("consume_unmanaged.php");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].form.at("product_id"), "-1");
  EXPECT_EQ(sent[0].form.at("deal_token"), "Deal1");
  EXPECT_EQ(sent[0].form.at("transaction_id").size(), 64u);
  EXPECT_EQ(journaled, json({{"transaction_id", sent[0].form.at("transaction_id")}, {"deal_token", "Deal1"}}))
      << "journaled before it was sent";
  EXPECT_EQ(rt.native.topAlertMessage(), "チャージ回復の薔薇を使いました");
  EXPECT_FALSE(journal("Deal1"));
  EXPECT_EQ(app->user_model.num("item", -1), 1);
  EXPECT_EQ(roseCounter(), "1");
  EXPECT_EQ(app->playerInfo.num("potion"), 20);
  const json& cache = app->charge_model.data;
  // Three icons were there and the limit is 20, so 17 are added behind them, the rare one last.
  ASSERT_EQ(cache.size(), 20u) << "a full field";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cache[i]["key"], "k" + std::to_string(i)) << "the icons that were there stay";
  EXPECT_GE(cache.back()["value"]["rarity"].get<int>(), 2) << "the last one is rare";
  EXPECT_TRUE(traced(R"(analytics consumeUnmanaged {"reason":"","result":"success"})")) << trace.str();
  EXPECT_TRUE(traced(R"(analytics item-concume {"level":)"));
  clock.advance(600);
  EXPECT_EQ(rt.native.topAlertMessage(), "回復しました") << "500 ms after the rose was used";
  // Two alerts are open by now, the one for the used rose and the one for the recovery, so two
  // answers are needed before the modal goes.
  rt.native.answerAlert(1);
  rt.native.answerAlert(1);
  EXPECT_FALSE(app->lib.modalShowing());

  // The next one presents the deal the answer handed on.
  consumeRose();
  // Still a single request for a deal: the token from the first answer is used, and no new one is
  // asked for.
  EXPECT_EQ(server.to("get_item.php").size(), 1u);
  EXPECT_EQ(server.to("consume_unmanaged.php").back().form.at("deal_token"), "Next1");
}

TEST_F(ChargeRecoveryTest, EachAnswerToAConsumptionEndsOrKeepsItsJournal) {
  // What decides is whether the server has settled the deal. A refusal it gives for a known reason
  // ends the deal and removes the journal. An unknown reason, an unreadable body or no success at
  // all leaves the outcome open, so the journal stays and the next try repeats the same deal_token
  // and transaction_id, which keeps one rose from being counted as two consumptions.
  struct Case {
    const char* name;
    int status;
    std::string body;
    const char* told;  // the alert's message, "" for none
    bool kept;         // the journal stays, and the next try is the same deal with the same id
  } cases[] = {
      {"not enough", 200, R"({"result":"failure","reason":"Fatal error item is not enough","my_item":0})",
       "チャージ回復の薔薇が足りません", false},
      {"already purchased", 200, R"({"result":"failure","reason":"Fatal error already purchased"})",
       "チャージ回復の薔薇消費に失敗しました", false},
      {"another refusal", 200, R"({"result":"failure","reason":"Fatal error maintenance"})", "", true},
      {"not JSON: asked again until given up", 200, "<html>busy</html>", "通信エラー", true},
      {"given up", 500, "", "通信エラー", true},
  };
  for (const Case& c : cases) {
    field(3);
    // An earlier case may have set the count to 0 through my_item, and with 0 the counter would
    // offer the shop instead.
    app->user_model.userInfoData["item"] = 2;
    server.replies["item/consume_unmanaged.php"] = {c.status, c.body};
    enter();
    consumeRose();
    // The request layer repeats the request before it gives up, and its alert comes only after
    // that; a minute is enough for it.
    if (std::string(c.told) == "通信エラー") clock.advance(60000);
    // The deal in play is the last one handed out, whether this case asked for it or took over a
    // journaled one.
    const std::string token = "Deal" + std::to_string(deals);
    if (*c.told) {
      EXPECT_EQ(told(), c.told) << c.name;
      rt.native.answerAlert(1);
    }
    EXPECT_FALSE(rt.native.alertOpen()) << c.name;
    clock.advance(300);
    EXPECT_FALSE(app->lib.modalShowing()) << c.name << ": the modal goes";
    EXPECT_EQ(app->playerInfo.num("potion"), 3) << c.name << ": the field stays as it was";
    EXPECT_EQ(journal(token), c.kept) << c.name;
    const std::string firstId = server.to("consume_unmanaged.php").back().form.at("transaction_id");
    // The "not enough" answer has just brought the count to 0. Without this, the first button of
    // the next alert would be the shop's and no second request would go out.
    app->user_model.userInfoData["item"] = 2;
    consumeRose();
    const auto again = server.to("consume_unmanaged.php").back().form;
    // The reply is still the same one, so only the token and the id tell the cases apart: equal
    // for a kept journal, different for an ended deal.
    EXPECT_EQ(again.at("deal_token") == token, c.kept) << c.name << ": a refusal that ends the deal asks for a new one";
    EXPECT_EQ(again.at("transaction_id") == firstId, c.kept) << c.name << ": a retry of the journaled deal is the same one";
    if (std::string(c.told) == "通信エラー") clock.advance(60000);
    while (rt.native.alertOpen()) rt.native.answerAlert(1);
  }
}

TEST_F(ChargeRecoveryTest, WithoutARoseTheCounterOffersTheShopAndACountGoneMeanwhileSendsNothing) {
  app->user_model.userInfoData["item"] = 0;
  enter();
  tapValue("consume");
  EXPECT_EQ(rt.native.topAlertTitle(), "☆チャージ回復の薔薇☆");
  EXPECT_EQ(rt.native.topAlertMessage(),
            "チャージ回復の薔薇はありません。チャージ回復の薔薇を消費すると、アイテムが全回復します");
  EXPECT_EQ(rt.native.topAlertButtons(), (Buttons{"購入する", "キャンセル"}));
  rt.native.answerAlert(2);
  app->user_model.userInfoData["item"] = 1;
  tapValue("consume");
  // The count is looked at again when the question is answered, not only when it is asked. With 1
  // at the tap and 0 at the answer, the player is told and no deal is requested.
  app->user_model.userInfoData["item"] = 0;  // spent elsewhere before the answer
  rt.native.answerAlert(1);
  EXPECT_EQ(rt.native.topAlertMessage(), "チャージ回復の薔薇が足りません");
  EXPECT_FALSE(app->lib.modalShowing());
  clock.advance(100);
  EXPECT_TRUE(server.requests.empty());
}

TEST_F(ChargeRecoveryTest, ARoseForAVideoIsJournaledUntilTheServerAnswers) {
  struct Case {
    int status;
    std::string body;
    const char* told;  // after "薔薇を手に入れました。"
    bool kept;
  } cases[] = {
      {200, R"({"result":"success","my_item":3})", "チャージ回復の薔薇をGETしました", false},
      {200, R"({"result":"failure"})", "既に取得済です", false},
      {500, "", "通信エラー", true},
  };
  for (const Case& c : cases) {
    server.replies["incentive/share.php"] = {c.status, c.body};
    // Two icons, of which one is collected, so the field does not run empty and the suggestion for
    // an emptied field stays out of the way.
    field(2, 6);  // a doll with a rose chance
    enter();
    collectOne();
    ASSERT_EQ(rt.native.topAlertTitle(), "☆薔薇チャンス☆");
    EXPECT_EQ(rt.native.topAlertMessage(), "今だけ動画を見ると薔薇が1個もらえます。");
    EXPECT_EQ(rt.native.topAlertButtons(), (Buttons{"動画をみる", "みない"}));
    rt.native.answerAlert(1);
    watchVideo();
    ASSERT_EQ(rt.native.topAlertMessage(), "薔薇を手に入れました。");
    const auto asked = server.to("incentive/share.php").back().form;
    const std::string type = asked.at("type");
    // The prefix has 15 characters, which leaves 14 for the stamp. The stamp makes each grant
    // distinct, and it also names the journal file below.
    EXPECT_TRUE(type.starts_with("rewarded_video-") && type.size() == 29) << type;
    const fs::path grant = documents() / "deal/grant" / (type + ".json");
    if (std::string(c.told) == "通信エラー") clock.advance(60000);
    else clock.advance(100);
    EXPECT_EQ(told(), c.told);
    // Any answer, even a refusal, settles the grant and removes its file. Only the request that
    // was given up leaves it behind.
    EXPECT_EQ(fs::exists(grant), c.kept) << c.told;
    while (rt.native.alertOpen()) rt.native.answerAlert(1);
    clock.advance(300);
    EXPECT_FALSE(app->lib.modalShowing());
    // A grant left over from this case must not reach the next one, which counts on its own file
    // alone.
    if (fs::exists(grant)) fs::remove(grant);
    clock.advance(1000);  // the next case's stamp is another second
  }
}

TEST_F(ChargeRecoveryTest, TheHelperTappedOffersARoseForAVideo) {
  app->config.charge_helper_interval = 30;
  field(2);
  enter();
  // The helper interval was set to 30, so after 35 s it is on the screen and can be tapped.
  clock.advance(35000);
  tapValue("helper");
  ASSERT_EQ(rt.native.topAlertTitle(), "ラッキーチャンス");
  EXPECT_EQ(rt.native.topAlertMessage(), "動画を見てチャージ回復の薔薇を手に入れよう！");
  EXPECT_EQ(rt.native.topAlertButtons(), (Buttons{"動画を見る", "見ない"}));
  // Declining must cost nothing: the helper stays, no video opens, and the same helper can be
  // tapped again for the second half of the test.
  rt.native.answerAlert(2);
  EXPECT_TRUE(platform::findByValue(rt.display.stagePtr(), "helper")) << "declined: it walks on";
  EXPECT_FALSE(platform::findByValue(rt.native.layer(), "video-close"));
  tapValue("helper");
  rt.native.answerAlert(1);
  EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "helper")) << "accepted: it goes";
  EXPECT_TRUE(traced("sound stop charge")) << "the music stops for the video";
  watchVideo();
  EXPECT_EQ(rt.native.topAlertMessage(), "薔薇を手に入れました。");
  EXPECT_EQ(server.to("incentive/share.php").size(), 1u) << "the server grants the rose";
}

TEST_F(ChargeRecoveryTest, ADeclinedRoseChanceLeavesTheVideoButtonItsOwnReward) {
  field(2, 6);
  enter();
  collectOne();
  ASSERT_EQ(rt.native.topAlertTitle(), "☆薔薇チャンス☆");
  rt.native.answerAlert(2);
  // Presses the video button at its place on the screen. The rose chance declined just before must
  // leave nothing behind: this video fills the field to 20, and no request for a rose goes out.
  press(70, app->config.H - 380);
  ASSERT_EQ(rt.native.topAlertTitle(), "☆回復☆");
  rt.native.answerAlert(1);
  watchVideo();
  EXPECT_EQ(app->playerInfo.num("potion"), 20) << "a full field";
  EXPECT_TRUE(server.to("share.php").empty()) << "no rose";
}

TEST_F(ChargeRecoveryTest, AnEmptiedFieldSuggestsARoseAfterTenCollections) {
  // The count of collections runs on from case to case. After the suggestion at the ninth, five
  // more are too few, the next five make ten, and the last two cases bring ten each. The
  // suggestion comes when the field is emptied, so each case collects all its icons.
  struct Case {
    int icons;
    double roses;
    int button;
    const char* then;  // the title of what follows, "" for nothing
  } cases[] = {
      {9, 2, 1, "☆チャージ回復の薔薇☆"},  // the ninth collection since the start counts the tenth
      {5, 2, 0, ""},                     // five more: no suggestion
      {5, 0, 1, "☆チャージ回復の薔薇☆"},  // ten since the last one
      {10, 2, 2, ""},
      {10, 2, 3, ""},
  };
  for (const Case& c : cases) {
    app->user_model.userInfoData["item"] = c.roses;
    field(c.icons);
    enter();
    for (int i = 0; i < c.icons; ++i) collectOne();
    // Button 0 stands for a case in which no suggestion is due, so there is no alert to answer.
    if (c.button == 0) {
      EXPECT_FALSE(rt.native.alertOpen()) << c.icons;
      continue;
    }
    ASSERT_EQ(rt.native.topAlertTitle(), "待ち時間におすすめ");
    EXPECT_EQ(rt.native.topAlertMessage(), "チャージ回復の薔薇を使うとすぐにアイテムが集まります！");
    EXPECT_EQ(rt.native.topAlertButtons(), (Buttons{"チャージ回復の薔薇使用", "ひまつぶし", "今はしない"}));
    // The trace still holds the pages opened in earlier cases; searching from this offset sees
    // only what this answer caused.
    const std::size_t before = trace.str().size();
    rt.native.answerAlert(c.button);
    clock.advance(600);
    if (*c.then) {
      EXPECT_EQ(rt.native.topAlertTitle(), c.then);
      EXPECT_EQ(rt.native.topAlertMessage(),
                c.roses > 0 ? "チャージ回復の薔薇を消費してアイテムを全回復しますか？（レアアイテムも1つ確定！）"
                            : "チャージ回復の薔薇はありません。チャージ回復の薔薇を使うとアイテムが全回復します");
      // The second button declines in both alerts, the question and the shop's offer, so one
      // answer closes either.
      rt.native.answerAlert(2);
    }
    EXPECT_FALSE(rt.native.alertOpen());
    EXPECT_EQ(trace.str().find("open-url /side/ternoka/solvane/store.php", before) != std::string::npos, c.button == 2);
  }
}

TEST_F(ChargeRecoveryTest, AReviewFromThePromptRaisesTheLimitOnceTheStoreHadTheTime) {
  std::ifstream picture(settings.resources / "Images/play/recover/bg.png", std::ios::binary);
  // Any readable picture will do as the prompt's image, so one from the game's own resources is
  // served.
  server.replies["assets/solvane_review.jpg"] = {200, std::string(std::istreambuf_iterator<char>(picture), {})};
  app->playerInfo.set("storyPhase", 4);
  struct Case {
    // The time between leaving for the store and coming back decides: 5 s raise nothing, 11 s
    // raise the limit from 20 to 25. The short visit comes first because it must leave the review
    // button in place for the second round.
    double awaySeconds;
    bool raised;
  } cases[] = {{5, false}, {11, true}};
  for (const Case& c : cases) {
    enter();
    // With no placement on the screen, the comparison of hidden and shown ones below would prove
    // nothing.
    ASSERT_FALSE(app->ads.showing_ads.empty());
    tapValue("review");
    clock.advance(300);
    ASSERT_TRUE(app->review.showing()) << c.awaySeconds;
    EXPECT_EQ(app->ads.hidden.size(), app->ads.showing_ads.size() - app->ads.showing_ads.count("interstitial"))
        << "the placements but the interstitial leave the screen";
    tapValue("review");  // the prompt's area, over the button
    clock.advance(300);
    EXPECT_FALSE(app->review.showing());
    EXPECT_TRUE(app->ads.hidden.empty()) << "and come back";
    EXPECT_TRUE(traced("open-url /side/ternoka/solvane/sc.php"));
    // The clock moves while the app is suspended, so the seconds count as time away and not as
    // time in the scene.
    rt.suspend();
    clock.advance(c.awaySeconds * 1000);
    rt.resume();
    clock.advance(50);
    EXPECT_EQ(rt.native.alertOpen() && rt.native.topAlertTitle() == "☆上限UP☆", c.raised) << c.awaySeconds;
    EXPECT_EQ(app->playerInfo.num("potionLimit", 20), c.raised ? 25 : 20) << c.awaySeconds;
    EXPECT_EQ(app->playerInfo.num("review"), c.raised ? 1 : 0) << c.awaySeconds;
    EXPECT_EQ(app->charge_model.potionLimit, c.raised ? 25 : 20);
    if (c.raised) rt.native.answerAlert(1);
  }
  EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "review")) << "the review button is done";
}

TEST_F(ChargeRecoveryTest, ClosingThePromptKeepsTheReviewOpenAndALimitRaiseNeverLowersTheLimit) {
  std::ifstream picture(settings.resources / "Images/play/recover/bg.png", std::ios::binary);
  server.replies["assets/solvane_review.jpg"] = {200, std::string(std::istreambuf_iterator<char>(picture), {})};
  app->playerInfo.set("storyPhase", 3);
  enter();
  tapValue("review");
  clock.advance(300);
  ASSERT_TRUE(app->review.showing());
  tapValue("close");
  clock.advance(300);
  EXPECT_FALSE(app->review.showing());
  // A close is recorded as a negative number, here -3 with storyPhase at 3. That is not the 1 of a
  // finished review, so the button keeps offering the prompt.
  EXPECT_EQ(app->playerInfo.num("review"), -3);
  EXPECT_FALSE(traced("open-url")) << "no page for a close";
  tapValue("review");
  clock.advance(300);
  EXPECT_TRUE(app->review.showing()) << "the button still offers it";
  tapValue("close");

  // The limit already stands above the 25 that a review gives. With isRewarded set, the tap leads
  // straight to the alert; the review is marked as done, and the limit has to stay at 30.
  app->playerInfo.set("potionLimit", 30);
  app->playerInfo.set("twitter", 1);
  app->flags.isRewarded = true;
  enter();
  tapValue("review");
  EXPECT_EQ(rt.native.topAlertTitle(), "☆上限UP☆");
  EXPECT_EQ(app->playerInfo.num("potionLimit"), 30);
  EXPECT_EQ(app->playerInfo.num("review"), 1);
}
