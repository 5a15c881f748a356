// The device's side of the rose ledger: transaction ids, the deal journal, the count every
// answer carries, and the settling of what a closed app left over at the next start.
#include <gtest/gtest.h>

#include <sstream>

#include "Module/fatal.hpp"
#include "platform/Crypto.hpp"
#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"

using namespace game;
using testing_support::AppFixture;
using testing_support::ScriptedServer;
namespace fs = std::filesystem;

namespace {

// The account is put in memory as user 8 with two roses, so requests carry that uid and token
// without a login. The server is installed first, so that no request goes elsewhere.
struct LedgerTest : AppFixture {
  ScriptedServer server;
  LedgerTest() {
    server.install(rt);
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    app->playerInfo.init();
    app->doll_model.init();
    app->user_model.userInfoData = {{"id", 8}, {"token", "tk"}, {"item", 2}};
  }
  bool exists(const std::string& name) const { return fs::exists(documents() / name); }
  void write(const std::string& name, const std::string& text) { ASSERT_EQ(app->lib.writeText(name, text), 0); }
  // A missing file reads as an empty string, which a test that parses it would see as a parse
  // error.
  std::string read(const std::string& name) { return app->lib.readText(name).value_or(""); }
};

// Taps the topmost control carrying `value` at its centre.
void tapValue(platform::Runtime& rt, const std::string& value) {
  auto obj = platform::findByValue(rt.display.stagePtr(), value);
  ASSERT_TRUE(obj) << value;
  const auto b = obj->contentBounds();
  rt.pointerDown((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  rt.pointerUp((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

}  // namespace

// The digested text is the seconds, the count padded with zeros to nine digits, the user and the
// draw, joined without separators. For 1700000000, 7, 8 and 42 that is 1700000000, 000000007, 8
// and 42. A count sent as text is taken like a number, and a missing one as 0, but without a user
// there is no id.
TEST_F(LedgerTest, ATransactionIdDigestsTheSecondTheCountTheUserAndTheDraw) {
  struct Case {
    std::int64_t seconds;
    json count, uid;
    long long draw;
    const char* text;  // empty: no id ("-1")
  } cases[] = {
      {1700000000, 7, 8, 42, "1700000000000000007842"},
      {1700000000, 1234567890, "abc", 1000000, "17000000001234567890abc1000000"},  // ten digits go in unpadded
      {5, 0, "u", 0, "5000000000u0"},
      {5, nullptr, "u", 3, "5000000000u3"},  // no count from the server: 0
      {5, "12", 8, 3, "500000001283"},
      {5, 7, nullptr, 3, ""},
      {5, 7, "", 3, ""},
  };
  for (const Case& c : cases) {
    const std::string id = transaction::makeId(c.seconds, c.count, c.uid, c.draw);
    if (*c.text == 0) {
      EXPECT_EQ(id, "-1") << c.uid;
      continue;
    }
    EXPECT_EQ(id, platform::crypto::sha256Hex(c.text)) << c.text;
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
  // The loop computes its digests with the platform's own function. This fixed one would also
  // catch a mistake inside that function.
  EXPECT_EQ(transaction::makeId(1700000000, 7, 8, 42), "c747ddaaaed72eead7783c7f6ffe2ac0d7b5d4c2dcbe6788b72bab810f1dbee3");
}

TEST_F(LedgerTest, AnIdIsMadeAtTheCurrentSecondWithABookkeepingDrawThatLeavesGameplayAlone) {
  // Copies of both generators, taken before the id is made, give the same next draws as the
  // originals. The id can so be worked out beforehand, and a draw taken from the wrong generator
  // would show.
  platform::Random bookkeeping = rt.bookkeeping, gameplay = rt.random;
  const std::int64_t now = rt.now();
  const std::string id = app->transaction.new_(3);
  EXPECT_EQ(id, transaction::makeId(now, 3, 8, bookkeeping.range(0, 1000000)));
  EXPECT_EQ(rt.random.range(0, 1 << 30), gameplay.range(0, 1 << 30)) << "the gameplay draws are untouched";
}

// The first id saved for a deal stays, since that is the id the deal is to be settled with. Saving
// gives 0 when written and -1 when refused; an empty id or token is a mistake of the caller and
// throws.
TEST_F(LedgerTest, AJournalIsWrittenOncePerDealAndOnlyUnderAPlainName) {
  EXPECT_EQ(app->transaction.save("first", "Deal7"), 0);
  EXPECT_EQ(json::parse(read("deal/Deal7.json")), json({{"transaction_id", "first"}, {"deal_token", "Deal7"}}));
  // Readable and writable by the owner alone, compared against all the permission bits so that an
  // extra one fails too.
  EXPECT_EQ(fs::status(documents() / "deal" / "Deal7.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "a deal token is a credential";
  EXPECT_EQ(app->transaction.save("second", "Deal7"), -1) << "an existing journal is kept";
  EXPECT_EQ(app->transaction.journaled("Deal7"), "first");
  // The token becomes a file name, so separators, dots, dashes and spaces are refused. The
  // trailing newline checks that the token is matched to its very end.
  for (const char* token : {"../Deal7", "a/b", "ab-c", "ab c", ".", "deal\n"}) {
    EXPECT_EQ(app->transaction.save("id", token), -1) << token;
    EXPECT_FALSE(app->transaction.journaled(token)) << token;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(documents() / "deal"), {}), 1) << "nothing else written";
  EXPECT_THROW(app->transaction.save("", "Deal8"), ProgrammingError);
  EXPECT_THROW(app->transaction.save("id", ""), ProgrammingError);
  app->transaction.destroy("Deal7");
  EXPECT_FALSE(exists("deal/Deal7.json"));
}

// A count of zero or more replaces the stored one, also when it comes as text. A negative, null or
// absent count leaves the 2 as it was, and the caller still receives the answer unchanged.
TEST_F(LedgerTest, EveryAnswerSetsTheRoseCountItCarriesZeroIncluded) {
  struct Case {
    std::string answer;
    double item;  // the count afterwards, from 2
  } cases[] = {
      {R"({"result":"success","my_item":3})", 3}, {R"({"result":"success","my_item":0})", 0},
      {R"({"result":"success","my_item":"5"})", 5}, {R"({"result":"success"})", 2},
      {R"({"result":"success","my_item":-1})", 2},  {R"({"result":"success","my_item":null})", 2},
  };
  std::vector<Event> events;
  auto heard = app->shop_model.listen([&](const Event& e) { events.push_back(e); });
  for (const Case& c : cases) {
    app->user_model.userInfoData["item"] = 2;
    server.replies["item/get_item.php"] = {200, c.answer};
    // A marker that no answer contains, so a callback that was not called can be told from one
    // called with null.
    json got = "never";
    app->shop_model.consumeInit([&](const json& answer) { got = answer; });
    clock.advance(100);
    EXPECT_EQ(app->user_model.num("item", -9), c.item) << c.answer;
    // Decodes without throwing: bad text gives a discarded value, which the checks below can
    // handle.
    const json decoded = json::parse(c.answer, nullptr, false);
    EXPECT_EQ(got, decoded.is_discarded() ? json() : decoded) << c.answer;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "shop_model-consumeInit");
    EXPECT_EQ(events.back()["phase"], decoded.is_object() ? json("success") : json()) << c.answer;
  }
  // An answer that is not JSON never reaches the ledger: the request layer asks again, slowly.
  events.clear();
  server.replies["item/get_item.php"] = {200, "<html>busy</html>"};
  json got = "never";
  app->shop_model.consumeInit([&](const json& answer) { got = answer; });
  clock.advance(100);
  EXPECT_EQ(got, "never");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(app->user_model.num("item", -9), 2);
  // Time enough for the request layer to use up its attempts and ask the player. Until then
  // neither the callback nor the count has moved.
  clock.advance(70000);
  ASSERT_TRUE(rt.native.alertOpen());
  rt.native.answerAlert(1);
  const auto sent = server.to("item/get_item.php").back().form;
  EXPECT_EQ(sent, (std::map<std::string, std::string>{{"product_id", "2"}, {"token", "tk"}, {"uid", "8"}}));
}

// The form is compared as a whole, so a field too many fails like one missing. The token and the
// uid go with each of the four requests.
TEST_F(LedgerTest, EachIncentiveGoesToItsPathWithItsFields) {
  std::ostringstream trace;
  // Turned on before the calls, as the analytics lines are read back from this trace.
  rt.trace.enable(trace);
  app->playerInfo.set("level", 3);
  app->playerInfo.set("storyPhase", 5);
  // The clock is not moved in this test: the server notes a request when it is sent, and the
  // answers do not matter here.
  app->shop_model.share("roulette-20240101120000", {});
  app->shop_model.reward(7, {});
  app->shop_model.review({});
  app->shop_model.consumeUnmanaged(-1, "tid", "Deal1", {});
  using Form = std::map<std::string, std::string>;
  EXPECT_EQ(server.to("incentive/share.php").at(0).form,
            (Form{{"type", "roulette-20240101120000"}, {"token", "tk"}, {"uid", "8"}}));
  EXPECT_EQ(server.to("incentive/reward.php").at(0).form, (Form{{"product_id", "7"}, {"token", "tk"}, {"uid", "8"}}));
  EXPECT_EQ(server.to("incentive/review.php").at(0).form, (Form{{"token", "tk"}, {"uid", "8"}}));
  EXPECT_EQ(server.to("item/consume_unmanaged.php").at(0).form,
            (Form{{"product_id", "-1"}, {"transaction_id", "tid"}, {"deal_token", "Deal1"}, {"token", "tk"}, {"uid", "8"}}));
  EXPECT_NE(trace.str().find(R"(analytics item-get {"level":3,"stage":5,"type":"roulette-20240101120000"})"), std::string::npos)
      << trace.str();
  EXPECT_NE(trace.str().find(R"(analytics item-get {"level":3,"stage":5,"type":"reward-7"})"), std::string::npos);
  // A reward without a product is a mistake of the caller and throws.
  EXPECT_THROW(app->shop_model.reward(nullptr, {}), ProgrammingError);
}

// Two flags in the answer decide: "deletable" removes the journal, and "consumed" fills the
// potions to 20 for a rose that was spent. An answer that leaves the deal open, or that cannot be
// read, changes nothing, so the deal can be asked about again.
TEST_F(LedgerTest, CheckSettlesEachJournalByItsAnswerAndKeepsWhatItCannotRead) {
  app->transaction.check();
  EXPECT_TRUE(fs::is_directory(documents() / "deal")) << "made when missing";
  struct Case {
    const char* token;
    std::string answer;  // to its restore
    bool kept, refilled;
  } cases[] = {
      {"Spent", R"({"deletable":true,"consumed":true,"deal_token":"Spent"})", false, true},
      {"Unused", R"({"deletable":true,"consumed":false,"deal_token":"Unused"})", false, false},
      {"Open", R"({"deletable":false,"deal_token":"Open"})", true, false},
      {"Busy", "<html>busy</html>", true, false},
  };
  for (const Case& c : cases) {
    // Four potions, so that a refill to 20 can be told from no change.
    app->playerInfo.set("potion", 4);
    ASSERT_EQ(app->transaction.save(std::string("id-") + c.token, c.token), 0);
    server.replies["deal/restore.php"] = {200, c.answer};
    app->transaction.check();
    clock.advance(100);
    const auto sent = server.to("deal/restore.php").back().form;
    EXPECT_EQ(sent.at("deal_token"), c.token);
    EXPECT_EQ(sent.at("transaction_id"), std::string("id-") + c.token) << "the journaled id with its deal";
    EXPECT_EQ(exists(std::string("deal/") + c.token + ".json"), c.kept) << c.token;
    EXPECT_EQ(app->playerInfo.num("potion"), c.refilled ? 20 : 4) << c.token;
    // The open and the busy case keep their journals. Left in the folder, they would be sent again
    // with the next case, and the last request could belong to another deal.
    app->transaction.destroy(c.token);  // each case alone in the folder
  }
  // A journal cut off in the middle of writing: there is no id to settle it with.
  write("deal/Broken.json", "{\"transaction_id\":");
  write("deal/grant/rewarded_video-20240101120000.json", R"({"type":"rewarded_video-20240101120000"})");
  write("deal/grant/roulette-20240101130000.json", R"({"type":"roulette-20240101130000"})");
  // Both grants go to the same path, so the reply is chosen by the type in the form as each
  // request arrives: 200 for the roulette, 500 for the video. One check then shows a grant removed
  // and a grant kept.
  server.onRequest = [&](const ScriptedServer::Request& r) {
    if (r.path.ends_with("share.php"))
      server.replies["incentive/share.php"] = {r.form.at("type").starts_with("roulette") ? 200 : 500, R"({"result":"success"})"};
  };
  app->transaction.check();
  clock.advance(100);
  EXPECT_FALSE(exists("deal/Broken.json"));
  EXPECT_EQ(read("deal/bad/Broken.json"), "{\"transaction_id\":") << "kept aside, never deleted unseen";
  EXPECT_EQ(server.to("incentive/share.php").size(), 2u) << "every pending grant sent again";
  EXPECT_FALSE(exists("deal/grant/roulette-20240101130000.json")) << "a grant answered";
  EXPECT_TRUE(exists("deal/grant/rewarded_video-20240101120000.json")) << "a grant still waiting for its answer";
}

TEST_F(LedgerTest, AConsumptionCutOffByAClosedAppIsSettledAtTheNextStart) {
  // The first run: a rose is consumed and the app is gone before the answer arrives.
  app->playerInfo.set("potion", 5);
  app->playerInfo.set("recoveryTime", rt.now());
  // The second run shares nothing but files with the first, so the account has to be on disk as
  // well as in memory.
  write("userInfo.txt", json{{"uid", 8}, {"token", "tk"}, {"item", 2}}.dump());
  server.answer("item/get_item.php", {{"result", "success"}, {"deal_token", "Deal42"}, {"consume_count", 4}});
  // The delay is 1e9 ms, more than eleven days, so the answer does not come within the test. It
  // stands for an app closed in between.
  server.answer("item/consume_unmanaged.php", {{"result", "success"}}, 1e9);
  app->sceneFlow.changeScene("Controller.charge");
  clock.advance(50);
  tapValue(rt, "consume");
  ASSERT_EQ(rt.native.topAlertButtons(), (std::vector<std::string>{"はい", "いいえ"}));
  rt.native.answerAlert(1);
  // Covers the first answer, which brings the deal token, and the sending of the consumption that
  // follows from it.
  clock.advance(500);
  ASSERT_EQ(server.to("item/consume_unmanaged.php").size(), 1u);
  // The journal is there while the consumption is still unanswered, with the same transaction id
  // that was sent. Without it the next start could not ask about this deal.
  const json journal = json::parse(read("deal/Deal42.json"));
  EXPECT_EQ(journal["transaction_id"], server.to("item/consume_unmanaged.php")[0].form.at("transaction_id"));

  // The next start, a new process over the same files.
  platform::Runtime rt2{settings};
  platform::Headless clock2{rt2};
  ScriptedServer next;
  next.install(rt2);
  // One rose fewer than before: on the server's side the consumption went through.
  const json profile = {{"uid", 8}, {"token", "tk"}, {"item", 1}};
  next.answer("assets/res.php", json::array());
  next.answer("resource/story.php", json::array({json::array({0, 1, 1, "", "line"})}));
  // The login's answer comes after the ad settings, when the start scene has been left.
  next.answer("user/init.php", {{"result", "success"}, {"type", "login"}, {"profile", profile}}, 400);
  next.answer("ads/init.php", {{"result", "success"}});
  next.answer("deal/restore.php", {{"deletable", true}, {"consumed", true}, {"deal_token", "Deal42"}});
  game::App second(rt2, "http://h/", true);
  second.run();
  clock2.advance(3000);
  const auto restores = next.to("deal/restore.php");
  // Asked about once and not again during the whole start.
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(restores[0].form.at("transaction_id"), journal["transaction_id"]);
  EXPECT_EQ(restores[0].form.at("deal_token"), "Deal42");
  EXPECT_FALSE(exists("deal/Deal42.json"));
  // The refill was made while the charge scene was not open, so entering it must show the 20
  // potions from the player record, in the count and in the field alike.
  second.sceneFlow.changeScene("Controller.charge");
  clock2.advance(50);
  EXPECT_EQ(second.charge_model.potionNum, 20) << "the field the rose paid for";
  EXPECT_EQ(second.charge_model.data.size(), 20u);
}
