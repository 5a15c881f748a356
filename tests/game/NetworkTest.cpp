/*
 * Checks how the request layer retries, gives up and reports, and how the form-data builder lays
 * out its bytes. In the network cases send() goes through app->fnetwork to a scripted transport,
 * which notes the virtual time in sentAt and hands back the next entry of script, an answer with
 * its delay in milliseconds. An answer that gets through raises heard, and the failure callback
 * raises gaveUp. A test must fill script before its first send, because the transport always picks
 * an entry from it.
 */
#include <gtest/gtest.h>

#include "Module/fatal.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {
// A negative status stands for a request that got no HTTP answer and sets isError; a 500 is still
// an answer, so isError stays false for it.
platform::HttpResponse answer(int status, std::string body = "{}") {
  platform::HttpResponse r;
  r.status = status;
  r.isError = status < 0;
  r.body = std::move(body);
  return r;
}
}  // namespace

struct NetworkTest : AppFixture {
  std::vector<std::pair<platform::HttpResponse, double>> script;  // answers in turn; the last repeats
  std::size_t turn = 0;
  platform::ScriptedTransport* transport = nullptr;
  std::vector<double> sentAt;
  int heard = 0, gaveUp = 0;
  double heardAt = -1;
  std::string heardBody;

  void SetUp() override {
    auto t = std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest&) {
      sentAt.push_back(rt.appMillis());
      // The index stops at the last entry while turn goes on counting, so a script of one entry
      // answers every attempt and turn gives the total of requests sent.
      auto next = script[std::min(turn, script.size() - 1)];
      ++turn;
      return next;
    });
    transport = t.get();
    rt.setHttp(std::move(t));
  }
  void send(const json& fields = {{"uid", "7"}}) {
    app->fnetwork.request("http://127.0.0.1:1/side/ternoka/solvane/user/init.php", "POST",
                          [this](const Event& e) {
                            ++heard;
                            heardAt = rt.appMillis();
                            heardBody = e.text("response");
                          },
                          fields, [this] { ++gaveUp; });
  }
};

TEST_F(NetworkTest, ServerErrorsRetrySlowlyThenSucceed) {
  for (int i = 0; i < 9; ++i) script.push_back({answer(500), 100});
  script.push_back({answer(200, R"({"result":"success"})"), 100});
  send();
  clock.runUntil([&] { return heard > 0; }, 120000);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(sentAt.size(), 10u);
  // Each of the nine waits of 6000 ms starts when a failed answer arrives, and each of the ten
  // answers takes 100 ms: 54000 + 1000 = 55000.
  EXPECT_NEAR(heardAt, 9 * 6000 + 10 * 100, 200);
  EXPECT_EQ(heardBody, R"({"result":"success"})");
  EXPECT_FALSE(rt.native.alertOpen());
}

TEST_F(NetworkTest, TenServerErrorsGiveUpWithTheAlertAndTheFailurePath) {
  script.push_back({answer(500), 10});
  send();
  // Ten attempts take about a minute, so the rest of this time shows that no eleventh follows.
  clock.advance(200000);
  EXPECT_EQ(sentAt.size(), 10u);
  EXPECT_EQ(heard, 0);
  ASSERT_EQ(rt.native.topAlertTitle(), "通信エラー");
  // The failure callback waits for the player to answer the alert; giving up alone does not call
  // it.
  EXPECT_EQ(gaveUp, 0);
  rt.native.answerAlert(1);
  EXPECT_EQ(gaveUp, 1);
  EXPECT_EQ(app->fnetwork.pending(), 0u);
}

TEST_F(NetworkTest, NoConnectionBacksOffAndGivesUpWithinFiveSeconds) {
  script.push_back({answer(-1), 0});
  send();
  clock.runUntil([&] { return rt.native.alertOpen(); }, 20000);
  ASSERT_TRUE(rt.native.alertOpen());
  EXPECT_EQ(heard, 0);
  // 50, 100, 200, … ms up to 2 s, each shortened at random by up to half, adding up to 5 s.
  ASSERT_EQ(sentAt.size(), 8u);
  // Tracks the wait before its random shortening. For the third gap it is 200, so the gap must lie
  // between 200 / 2 - 17 = 83 and 200 + 17 = 217 ms.
  double planned = 50;
  for (std::size_t i = 1; i < sentAt.size(); ++i, planned = std::min(planned * 2, 2000.0)) {
    const double gap = sentAt[i] - sentAt[i - 1];
    EXPECT_GE(gap, planned / 2 - 17) << i;
    EXPECT_LE(gap, std::min(planned, 5000.0) + 17) << i;
  }
  EXPECT_LE(sentAt.back() - sentAt.front(), 5000 + 17 * 8);
}

TEST_F(NetworkTest, ATimeOutCountsAsATransportFailure) {
  script.push_back({answer(200), 31000});  // slower than the time-out
  script.push_back({answer(200, R"({"late":true})"), 10});
  send();
  clock.advance(31000);
  EXPECT_EQ(sentAt.size(), 2u);
  // The first attempt is dropped at 30000 ms, before its answer is due at 31000. The wait of 25 to
  // 50 ms has its middle near 37, and the slack of 20 covers both ends.
  EXPECT_NEAR(sentAt[1], 30000 + 37, 20) << "the first transport retry waits 25 to 50 ms";
  clock.advance(1000);
  // Still one after the first answer's due time has passed: an answer to a timed-out attempt is
  // not delivered.
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(heardBody, R"({"late":true})");
}

TEST_F(NetworkTest, TwoRequestsToOneAddressKeepTheirOwnCounts) {
  script.push_back({answer(500), 10});
  script.push_back({answer(200, R"({"n":2})"), 10});  // the second request's first attempt
  script.push_back({answer(500), 10});
  // Both go out before the clock moves, so the first request takes entry 0 and the second entry 1;
  // entry 2 then repeats for the first one's retries.
  send({{"n", 1}});
  send({{"n", 2}});
  clock.advance(100);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(heardBody, R"({"n":2})");
  clock.advance(200000);
  // Ten attempts of the first request and one of the second. The second's success must not reset
  // or use up the first's count.
  EXPECT_EQ(turn, 11u);  // the first still made its own ten attempts
  EXPECT_TRUE(rt.native.alertOpen());
}

TEST_F(NetworkTest, AnAnswerThatDoesNotDecodeIsAskedAgainSlowlyAndOrdersFollowAReadableOne) {
  for (const char* body : {"<html>", ""}) script.push_back({answer(200, body), 10});
  script.push_back({answer(200, R"({"ads_type":"interstitial"})"), 10});
  // With this set a show is recorded at once, so showing_ads can be checked right after the
  // answer.
  app->ads.initialised = true;
  send();
  clock.advance(100);
  EXPECT_EQ(heard, 0) << "nothing unreadable reaches the listener";
  clock.runUntil([&] { return heard > 0; }, 20000);
  ASSERT_EQ(sentAt.size(), 3u);
  // The wait runs from the answer, which comes 10 ms after the request, so sends lie 6010 ms
  // apart.
  EXPECT_NEAR(sentAt[1] - sentAt[0], 6000 + 10, 20);
  EXPECT_NEAR(sentAt[2] - sentAt[1], 6000 + 10, 20);
  EXPECT_EQ(app->ads.showing_ads.count("interstitial"), 1u);
}

// An answer's ads_type calls up its placement, but never a rewarded video the player did not ask
// for: the scene listening for "reward" would pay for it.
TEST_F(NetworkTest, AnAnswersAdsTypeNeverPlaysARewardedVideoUnasked) {
  script.push_back({answer(200, R"({"ads_type":"rewardedVideo"})"), 10});
  testing_support::pastTheStart(*app);
  int rewards = 0;
  // Counts only events named "reward"; the comparison adds 1 for those and 0 for others.
  Listener paid = makeListener([&](const Event& e) { rewards += e.name == "reward"; });
  app->ads.addEventListener(paid);
  send();
  clock.advance(10000);
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(app->ads.videoCard());
  EXPECT_EQ(app->ads.showing_ads.count("rewardedVideo"), 0u);
  EXPECT_EQ(rewards, 0);
}

TEST_F(NetworkTest, AServerAnsweringEmptyAnswersIsAskedAtMostADozenTimesAMinute) {
  script.push_back({answer(200, ""), 10});
  send();
  // With sends 6010 ms apart the tenth leaves at about 54090 ms and is answered at 54100, so the
  // alert is up within the minute.
  clock.advance(60000);
  EXPECT_LE(sentAt.size(), 12u);
  EXPECT_TRUE(rt.native.alertOpen()) << "given up after its ten tries";
}

// After a give-up the same server is asked nothing new until a retry's wait after its last
// answer; another server is asked at once, and a good answer ends the wait.
TEST_F(NetworkTest, ARequestRightAfterAGiveUpWaitsForTheSameServerOnly) {
  script.push_back({answer(500), 10});
  send();
  clock.advance(55000);
  ASSERT_EQ(sentAt.size(), 10u);
  // About 54100 ms, which puts the next send to this server at about 60100. The clock stands at
  // 55000 now, so the request is still held after 100 ms and gone after another 6000.
  const double lastAnswer = sentAt.back() + 10;
  rt.native.answerAlert(1);
  // turn is already past the end of this one-entry script, so every later request gets the 200.
  script.assign({{answer(200), 10}});
  send();
  app->fnetwork.request("http://127.0.0.1:2/other.php", "POST", [](const Event&) {}, {});
  clock.advance(100);
  ASSERT_EQ(sentAt.size(), 11u) << "only the other server at once";
  clock.advance(6000);
  ASSERT_EQ(sentAt.size(), 12u);
  EXPECT_NEAR(sentAt.back(), lastAnswer + 6000, 20);
  clock.advance(100);
  send();
  clock.advance(20);
  EXPECT_EQ(sentAt.size(), 13u) << "answered well: asked at once again";
}

TEST(MultipartFormData, OneFieldBodyIsByteExact) {
  std::ostringstream sink;
  Print print(false, sink);
  MultipartFormData form(print, "seed");
  form.addField("uid", "7");
  const std::string b = form.boundary();
  EXPECT_EQ(b.rfind("MPFD-", 0), 0u);
  // Five characters of prefix and forty hexadecimal digits; the search in the next check starts at
  // 5 to skip the prefix.
  EXPECT_EQ(b.size(), 45u);
  EXPECT_EQ(b.find_first_not_of("0123456789abcdef", 5), std::string::npos);
  // The body is built before the headers are asked for, since the third header holds its size in
  // bytes.
  const std::string body = form.getBody();
  EXPECT_EQ(body, "\r\n\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n7\r\n--" + b + "--\r\n");
  const auto& h = form.getHeaders();
  EXPECT_EQ(h[0], (std::pair<std::string, std::string>{"MIME-Version", "1.0"}));
  EXPECT_EQ(h[1].second, "multipart/form-data; boundary=" + b);
  EXPECT_EQ(h[2].second, std::to_string(body.size()));
  EXPECT_NE(MultipartFormData(print, "other").boundary(), b);
}

TEST(MultipartFormData, LineBreaksBecomeCrLfAndVanishFromTheLastField) {
  std::ostringstream sink;
  Print print(false, sink);
  MultipartFormData form(print, "s");
  // A lone \n, a lone \r and a \r\n pair each become one \r\n, so an existing pair is not doubled.
  // In the last field they are removed instead: "p\nq\r\nr" comes out as "pqr".
  form.addField("a", "x\ny\rz\r\nw");
  form.addField("b", "p\nq\r\nr");
  const std::string body = form.getBody();
  EXPECT_NE(body.find("\r\n\r\nx\r\ny\r\nz\r\nw\r\n--"), std::string::npos);
  EXPECT_NE(body.find("\r\n\r\npqr\r\n--" + form.boundary() + "--\r\n"), std::string::npos);
  // A form with no field added and no body built has no headers to give and throws.
  MultipartFormData early(print, "e");
  EXPECT_THROW(early.getHeaders(), ProgrammingError);
}
