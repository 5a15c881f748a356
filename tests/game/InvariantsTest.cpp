/*
 * Breaks the game in one way at a time and checks that the invariants checker names the fault, and
 * that it keeps quiet about states that are allowed. The fixture builds the checker before the
 * game starts, so that it can tell damage already on disk from damage done later. Its failures
 * come as lines of text, which the tests join and, where one rule matters, filter by a word. The
 * timed rules are tested by moving the headless clock to just under a limit and then just over it,
 * so the order and length of those steps matter.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Controller/scenes.hpp"
#include "Module/invariants.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;
namespace fs = std::filesystem;

namespace {
// With the default empty filter every line is kept, since an empty string is found in any other.
// Each line kept ends in a newline, which a comparison with the whole text must include.
std::string joined(const std::vector<std::string>& lines, const std::string& about = "") {
  std::string out;
  for (const auto& l : lines)
    if (l.find(about) != std::string::npos) out += l + "\n";
  return out;
}
}  // namespace

struct InvariantsTest : AppFixture {
  std::unique_ptr<Invariants> checks = std::make_unique<Invariants>(*app);
  // The start scene shows, before anything has been asked of the server.
  void start() {
    app->run();
    clock.advance(100);
  }
};

TEST_F(InvariantsTest, BrokenRecordsAndCountersAreNamed) {
  start();
  // Shows that the started game has no failures of its own; otherwise the cases below could not be
  // told from it.
  ASSERT_EQ(joined(checks->failures()), "");
  // Each case brings its own way to undo the damage. Together they show which files count: a
  // record in the documents or in a folder below them does, while a copy kept aside as ".bad" or
  // in a "bad" folder may be undecodable.
  struct Case {
    const char* what;
    std::function<void()> breakIt, mendIt;
    const char* failure;  // empty: nothing fails
  } cases[] = {
      {"a record that does not decode", [&] { std::ofstream(documents() / "info.json") << "{\"a\":"; },
       [&] { fs::remove(documents() / "info.json"); }, "saved file does not decode: info.json"},
      {"a copy kept aside", [&] { std::ofstream(documents() / "playerInfo.txt.bad") << "{"; },
       [&] { fs::remove(documents() / "playerInfo.txt.bad"); }, ""},
      {"a journal moved aside",
       [&] {
         fs::create_directories(documents() / "deal" / "bad");
         std::ofstream(documents() / "deal" / "bad" / "Broken.json") << "{";
       },
       [&] { fs::remove_all(documents() / "deal" / "bad"); }, ""},
      {"a record in a folder",
       [&] {
         fs::create_directories(documents() / "deal");
         std::ofstream(documents() / "deal" / "Open.json") << "[1,";
       },
       [&] { fs::remove(documents() / "deal" / "Open.json"); }, "saved file does not decode: deal/Open.json"},
      {"negative charm points", [&] { app->playerInfo.playerInfoData["strength"] = -5; },
       [&] { app->playerInfo.playerInfoData["strength"] = 0; }, "player record strength is -5"},
      {"candies as text", [&] { app->playerInfo.playerInfoData["ticket"] = "x"; },
       [&] { app->playerInfo.playerInfoData["ticket"] = 0; }, "player record ticket is not a number: \"x\""},
      {"negative roses", [&] { app->user_model.userInfoData["item"] = -1; },
       [&] { app->user_model.userInfoData.erase("item"); }, "account item is -1"},
  };
  for (const Case& c : cases) {
    c.breakIt();
    const std::string got = joined(checks->failures());
    // An empty text asks for complete silence. Any other needs only to be found among the
    // failures.
    if (*c.failure) {
      EXPECT_NE(got.find(c.failure), std::string::npos) << c.what << ": " << got;
    } else {
      EXPECT_EQ(got, "") << c.what;
    }
    // A mended state must be silent again, which shows that failures are judged afresh at each
    // call, and gives the next case a clean start.
    c.mendIt();
    EXPECT_EQ(joined(checks->failures()), "") << c.what;
  }
}

// A record damaged before the start is the game's fault only once the game saves over it.
TEST_F(InvariantsTest, ARecordDamagedBeforeTheStartFailsOnlyWhenSavedOver) {
  std::ofstream(documents() / "charge_data.txt") << "[[[";
  // A second checker is needed because the fixture's was built before the damaged file existed.
  // This one finds the damage already there.
  Invariants early(*app);
  start();
  EXPECT_EQ(joined(early.failures(), "decode"), "");
  // Still undecodable, but one bracket longer, so the file is no longer the one found at the
  // start. That stands for the game having saved over it.
  std::ofstream(documents() / "charge_data.txt") << "[[[[";
  EXPECT_EQ(joined(early.failures(), "decode"), "saved file does not decode: charge_data.txt\n");
}

TEST_F(InvariantsTest, ASceneOutsideTheGameIsNamed) {
  start();
  // An empty scene is registered with the runtime, so the change itself succeeds and only the name
  // is wrong.
  rt.scenes.registerScene("Controller.elsewhere", std::make_shared<platform::Scene>());
  rt.scenes.gotoScene("Controller.elsewhere", {});
  clock.advance(100);
  EXPECT_NE(joined(checks->failures()).find("not a scene of the game: \"Controller.elsewhere\""), std::string::npos);
}

// The modal may stay while an alert asks the player; alone it may not outlast a give-up.
TEST_F(InvariantsTest, TheLoadingModalMayNotOutlastAGiveUp) {
  app->lib.showModal();
  // One second under the limit, then a minute behind an alert, then one second under again.
  // Silence after that shows that the count begins anew once the alert is answered; the last 2000
  // ms take it one second over.
  clock.advance(Invariants::kModalMostMs - 1000);
  rt.native.showAlert("☆確認☆", "", {"OK"});
  clock.advance(60000);
  rt.native.answerAlert(1);
  clock.advance(Invariants::kModalMostMs - 1000);
  EXPECT_EQ(joined(checks->failures(), "modal"), "");
  clock.advance(2000);
  EXPECT_NE(joined(checks->failures(), "modal").find("behind the loading modal for"), std::string::npos);
}

// An answer in flight is the request layer's time-out to bound: a modal standing over a slow
// answer, and then over the waits before the next attempt, fails only for the waits.
TEST_F(InvariantsTest, TheLoadingModalCountsOnlyTheWaitsWithNoAnswerInFlight) {
  // Ten seconds longer than the limit, so the wait for the answer alone would fail if it were
  // counted.
  const double slowMs = Invariants::kModalMostMs + 10000;
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([&](const platform::HttpRequest&) {
    return std::pair{platform::HttpResponse{.status = 500, .body = "", .isError = true, .error = ""}, slowMs};
  }));
  app->lib.showModal();
  clock.advance(1000);
  // Sent straight through the transport and not through the request layer, so no further attempt
  // follows the failed answer.
  rt.http().send({.method = "GET", .url = "http://h/x", .body = "", .headers = {}, .downloadTo = {}}, [](const platform::HttpResponse&) {});
  clock.advance(slowMs);
  // Nothing is in flight any more, so from here on the waiting counts: no failure yet, and one
  // after a further full limit.
  EXPECT_EQ(rt.http().inFlight(), 0u);
  EXPECT_EQ(joined(checks->failures(), "modal"), "");
  clock.advance(Invariants::kModalMostMs);
  EXPECT_NE(joined(checks->failures(), "modal").find("behind the loading modal for"), std::string::npos);
}

// One modal may cover several requests in turn: each answer delivered starts the count again.
TEST_F(InvariantsTest, TheLoadingModalCountsFromTheLastAnswerDelivered) {
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([](const platform::HttpRequest&) {
    return std::pair{platform::HttpResponse{.status = 200, .body = "{}", .isError = false, .error = ""}, 10.0};
  }));
  app->lib.showModal();
  clock.advance(Invariants::kModalMostMs - 1000);
  app->fnetwork.get("http://h/first", [](const Event&) {});
  // Long enough for the answer, which takes 10 ms. The modal has then stood for almost two limits
  // by the next check, yet less than one since that answer.
  clock.advance(100);
  clock.advance(Invariants::kModalMostMs - 1000);
  EXPECT_EQ(joined(checks->failures(), "modal"), "");
  clock.advance(2000);
  EXPECT_NE(joined(checks->failures(), "modal").find("behind the loading modal for"), std::string::npos);
}

// The start always awaits something; standing there with nothing asked and no alert is a player
// kept out for good.
TEST_F(InvariantsTest, TheStartStandingWithNothingAwaitedIsNamed) {
  // An empty scene takes the start's name, so the game stands at its start without asking the
  // server for anything.
  rt.scenes.registerScene(scenes::start, std::make_shared<platform::Scene>());
  rt.scenes.gotoScene(scenes::start, {});
  rt.native.showAlert("通信エラー", "", {"OK"});
  // Past the limit already, but with an alert open. After the answer the count starts from
  // nothing: one second under the limit is silent, and 2000 ms later it is named.
  clock.advance(Invariants::kStartIdleMostMs + 1000);
  EXPECT_EQ(joined(checks->failures(), "start"), "") << "the player is asked";
  rt.native.answerAlert(1);
  clock.advance(Invariants::kStartIdleMostMs - 1000);
  EXPECT_EQ(joined(checks->failures(), "start"), "");
  clock.advance(2000);
  EXPECT_NE(joined(checks->failures(), "start").find("at the start with nothing awaited for"), std::string::npos);
}
