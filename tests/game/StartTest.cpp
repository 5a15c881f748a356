// The start scene's boot against a scripted server: registration or login, the ad settings once
// a run, and the change to the story reader only once those settings have come.
#include <gtest/gtest.h>

#include <algorithm>

#include "Module/network.hpp"
#include "support/Fixture.hpp"
#include "support/Taps.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

// Plays the server for the start scene. Every request is kept in `sent` and answered by the end of
// its URL, so tests count requests by path. The answers are put together when a request arrives,
// so a test can change adSettings, adsDelay or adsRefusals any time before that.
struct StartTest : AppFixture {
  json adSettings = {{"result", "success"}, {"share", {{"login", {{"comment", "x"}}}}}};
  double adsDelay = 20;
  int adsRefusals = 0;  // the first this many ad settings requests are answered 500
  std::vector<platform::HttpRequest> sent;

  StartTest() {
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
      sent.push_back(r);
      platform::HttpResponse a;
      a.status = 200;
      a.isError = false;
      const json profile = {{"uid", 8}, {"token", "tk"}, {"login_num", 3}};
      // Each refusal uses up one of the count, so the requests after the last refusal get status
      // 200 without the test stepping in.
      if (r.url.ends_with("ads/init.php") && adsRefusals > 0) {
        --adsRefusals;
        a.status = 500;
      }
      // The folder is part of each match because user/init.php and ads/init.php share a file name.
      // Any other path, pictures included, gets an empty JSON array.
      a.body = r.url.ends_with("story.php") ? json::array({json::array({0, 1, 1, "", "line"})}).dump()
               : r.url.ends_with("register.php") ? json{{"result", "success"}, {"type", "register"}, {"profile", profile}}.dump()
               : r.url.ends_with("user/init.php") ? json{{"result", "success"}, {"type", "login"}, {"profile", profile}}.dump()
               : r.url.ends_with("ads/init.php")  ? adSettings.dump()
                                                  : "[]";
      return std::pair{a, r.url.ends_with("ads/init.php") ? adsDelay : 20.0};
    }));
  }
  int count(const std::string& end) const {
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const auto& r) { return r.url.ends_with(end); }));
  }
  // Searches from the back for the newest match. There must be one: the result is dereferenced
  // unchecked, so tests call count() first.
  const platform::HttpRequest& last(const std::string& end) const {
    return *std::find_if(sent.rbegin(), sent.rend(), [&](const auto& r) { return r.url.ends_with(end); });
  }
};

}  // namespace

TEST_F(StartTest, FirstStartRegistersOnceAndEntersTheReaderWhenTheAdSettingsCome) {
  // Longer than the first advance of 1000 ms, so the test can look at the scene while the answer
  // is still under way; at 2500 ms in total it has come.
  adsDelay = 2000;
  app->run();
  clock.advance(1000);
  EXPECT_EQ(count("user/register.php"), 1);
  EXPECT_EQ(count("ads/init.php"), 1);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.start") << "waits for the ad settings";
  const std::string& form = last("ads/init.php").body;
  // In a multipart form an empty line parts a field's header from its value, hence the line breaks
  // in each pattern. The uid 8 and login_num 3 come from the registration answer, so these
  // settings can only be requested after it.
  for (const char* field : {"platform\"\r\n\r\nLinux", "language\"\r\n\r\nja", "height\"\r\n\r\n1136", "uid\"\r\n\r\n8",
                            "ver\"\r\n\r\n1", "login_num\"\r\n\r\n3"})
    EXPECT_NE(form.find(field), std::string::npos) << field;
  EXPECT_EQ(form.find("token"), std::string::npos);
  clock.advance(1500);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  EXPECT_FALSE(app->flags.isDeveloped) << "an answer without hidden_wall";
  // The doubled slash is expected: urlBase already ends in one and the picture's path brings its
  // own.
  EXPECT_EQ(count("solvane//assets/reward.png"), 1) << "the shop's reward frame, fetched ahead";
  EXPECT_EQ(app->share_data, adSettings["share"]);
  EXPECT_TRUE(app->ads.initialised);
}

// Ad settings the request layer gave up on do not keep the player at the start for good: they
// are asked for again once the give-up alert is answered.
TEST_F(StartTest, AdSettingsGivenUpAreAskedForAgainOnceTheAlertIsAnswered) {
  // Exactly as many refusals as the request layer accepts before giving up, so the first request
  // after the alert succeeds.
  adsRefusals = network::kStatusFailures;
  app->run();
  // Stops as soon as the alert opens, with 120000 ms of simulated time as the limit.
  ASSERT_TRUE(clock.runUntil([&] { return rt.native.alertOpen(); }, 120000));
  EXPECT_EQ(rt.native.topAlertTitle(), "通信エラー");
  EXPECT_EQ(count("ads/init.php"), network::kStatusFailures);
  clock.advance(60000);
  EXPECT_EQ(count("ads/init.php"), network::kStatusFailures) << "nothing asked while the alert stands";
  rt.native.answerAlert(1);
  // Allows for the last retry delay, plus a second for the answer and the scene change.
  clock.advance(network::kStatusRetryMs[network::kStatusFailures - 1] + 1000);
  EXPECT_EQ(count("ads/init.php"), network::kStatusFailures + 1);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
}

TEST_F(StartTest, AReturningPlayerAsksForTheAdSettingsOnceForItsTwoAccountEvents) {
  // A saved account makes the start scene log in through user/init.php and not register. The model
  // then reports twice, first the saved profile and then the server's, and both reports could set
  // off a request for the ad settings.
  app->lib.writeText("userInfo.txt", json{{"uid", 8}, {"token", "tk"}}.dump());
  app->run();
  clock.advance(1000);
  EXPECT_EQ(count("user/init.php"), 1);
  EXPECT_EQ(count("user/register.php"), 0);
  EXPECT_EQ(count("ads/init.php"), 1);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
}

TEST_F(StartTest, AReturningTesterSeesTheDebugModeAlertOnce) {
  // The tester mark stands only in the saved account; the scripted login profile has none.
  app->lib.writeText("userInfo.txt", json{{"uid", 8}, {"token", "tk"}, {"is_tested", 1}}.dump());
  app->run();
  clock.advance(1000);
  ASSERT_EQ(count("user/init.php"), 1);
  ASSERT_EQ(rt.native.topAlertTitle(), "Debug Mode");
  rt.native.answerAlert(1);
  // One answer must be enough: a second alert of the same title underneath would now be the top
  // one.
  EXPECT_NE(rt.native.topAlertTitle(), "Debug Mode");
}

TEST_F(StartTest, HiddenWallZeroCountsAsSet) {
  // The key's presence decides, not its value: 0 would read as false if it were taken as a
  // boolean.
  adSettings["hidden_wall"] = 0;
  // Cleared first, so that a true value afterwards can only come from the answer.
  app->flags.isDeveloped = false;
  app->run();
  clock.advance(1000);
  ASSERT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  EXPECT_TRUE(app->flags.isDeveloped);
  EXPECT_TRUE(app->ads.hidden_wall);
  EXPECT_EQ(count("assets/reward.png"), 0) << "the developed mode shows no reward entry";
}

TEST_F(StartTest, AFirstStartAfterAForcedLogoutGoesOnWithTheSettingsItHas) {
  app->run();
  clock.advance(1000);
  ASSERT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  // The logout leads back to the start scene, which registers a second time. The ad settings were
  // already received in this run, so their count stays at one and the scene does not wait for
  // them.
  app->user_model.forcedLogout("http://h/side/ternoka/solvane/user/init.php");
  clock.advance(1000);
  EXPECT_EQ(count("user/register.php"), 2);
  EXPECT_EQ(count("ads/init.php"), 1);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
}

// Settings that ask for the developed mode show the interstitial as the start scene leaves; it
// stays over the reader until its close button is tapped, and only then reports "closed".
TEST_F(StartTest, SettingsThatAskForItShowTheInterstitialOnEntry) {
  adSettings["hidden_wall"] = true;
  adSettings["ads"] = json::array({{{"type", "interstitial"}, {"service", "chartboost"}}});
  app->run();
  clock.advance(1000);
  ASSERT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  ASSERT_TRUE(app->ads.interstitialCard());
  int closed = 0;
  // The listener adds one for "closed" and zero for any other event, so the final 1 means a single
  // report.
  Listener listener = makeListener([&](const Event& e) { closed += e.name == "closed"; });
  app->ads.addEventListener(listener);
  testing_support::tapValue(rt, "ad-close");
  EXPECT_FALSE(app->ads.interstitialCard());
  EXPECT_EQ(closed, 1);
}
