/*
 * Runs registration, login and forced logout of the user model against a scripted server. The
 * tests look at three places: the requests sent, the init events heard and the account saved in
 * userInfo.txt. Answers take 20 ms of simulated time, so what is seen before the clock advances is
 * the model's immediate work, and what is seen after it comes from the server's answer. A test has
 * to set `reply` before anything sends a request.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

// The account against a scripted server: answers come from `reply` by path.
struct UserModelTest : AppFixture {
  std::function<std::string(const platform::HttpRequest&)> reply;
  std::vector<platform::HttpRequest> sent;
  std::vector<json> initEvents;
  // Keeps the fields of the model's init events and drops all others, so the size of initEvents
  // counts account reports alone.
  Listener listener = makeListener([this](const Event& e) {
    if (e.name == "user_model-initListener") initEvents.push_back(e.fields);
  });

  void SetUp() override {
    app->config.urlBase = "http://127.0.0.1:9/side/ternoka/solvane/";
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
      sent.push_back(r);
      platform::HttpResponse a;
      a.status = 200;
      a.isError = false;
      // Called anew for each request, so a test can swap the answer between calls; an empty
      // std::function would throw here.
      a.body = reply(r);
      return std::pair{a, 20.0};
    }));
    // Registered before a test touches the model, as the report of a stored profile comes during
    // the call itself.
    app->user_model.addEventListener(listener);
    app->playerInfo.init();
  }
  static std::string profileAnswer(const json& profile, const char* type = "login") {
    return json{{"result", "success"}, {"type", type}, {"profile", profile}}.dump();
  }
  // Reads the file afresh each time, to check what was saved and not what is in memory. The file
  // must exist.
  json stored() { return json::parse(*app->lib.readText("userInfo.txt")); }
};

TEST_F(UserModelTest, RegistrationSendsDeviceFieldsAndStoresTheProfile) {
  reply = [](const platform::HttpRequest&) {
    return profileAnswer({{"uid", 12}, {"token", "t0k"}, {"recovery_time", "12"}, {"is_rewarded", 0}}, "register");
  };
  app->user_model.register_();
  clock.advance(100);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].url.ends_with("solvane/user/register.php"));
  EXPECT_NE(sent[0].body.find("name=\"__device_id\"\r\n\r\ntest-device"), std::string::npos);
  // Before registration there is no account, so neither token nor uid may be in the form.
  EXPECT_EQ(sent[0].body.find("name=\"token\""), std::string::npos);
  EXPECT_EQ(sent[0].body.find("name=\"uid\""), std::string::npos);
  ASSERT_EQ(initEvents.size(), 1u);
  EXPECT_EQ(initEvents[0]["type"], "register");
  EXPECT_EQ(stored()["token"], "t0k");
  struct stat st {};
  ASSERT_EQ(::stat((documents() / "userInfo.txt").c_str(), &st), 0);
  // The file holds the login token, so only its owner may read or write it; the mask leaves just
  // the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  const json& u = app->user_model.userInfoData;
  // The uid is also offered as "id". The text "12" becomes a number, and the fields the answer
  // lacks get defaults: ads_type "banner" and item 0.
  EXPECT_EQ(u["id"], 12);
  EXPECT_EQ(u["ads_type"], "banner");
  EXPECT_EQ(u["recovery_time"], 12);
  EXPECT_EQ(u["item"], 0);
  EXPECT_TRUE(app->flags.isRewarded);  // a number, even 0, counts
}

TEST_F(UserModelTest, ReturningPlayerHearsTheStoredProfileAtOnceThenTheServers) {
  app->lib.writeText("userInfo.txt", json{{"uid", 5}, {"token", "abc"}, {"item", 3}, {"charge_diff", "900"}}.dump());
  reply = [](const platform::HttpRequest&) {
    return profileAnswer({{"uid", 5}, {"token", "abc"}, {"item", 4}, {"is_tested", true}, {"is_rewarded", false}});
  };
  auto account = app->user_model.storedAccount();
  ASSERT_TRUE(account);
  app->user_model.init(account->first, account->second);
  // The clock has not moved yet, so this event can only come from the saved file.
  ASSERT_EQ(initEvents.size(), 1u);
  EXPECT_EQ(initEvents[0]["type"], "cacheData");
  EXPECT_EQ(app->user_model.userInfoData["item"], 3);
  // Saved as the text "900", handed on to the player info as a number.
  EXPECT_EQ(app->playerInfo.playerInfoData["charge_diff"], 900);
  clock.advance(100);
  ASSERT_EQ(initEvents.size(), 2u);
  EXPECT_EQ(initEvents[1]["type"], "login");
  // The server's 4 replaces the saved 3.
  EXPECT_EQ(app->user_model.userInfoData["item"], 4);
  EXPECT_TRUE(app->flags.isTested);
  // The boolean false does turn the flag off, unlike the number 0 in the registration test.
  EXPECT_FALSE(app->flags.isRewarded);
  // Login names this field device_id, where registration uses __device_id.
  EXPECT_NE(sent[0].body.find("name=\"device_id\"\r\n\r\ntest-device"), std::string::npos);
  EXPECT_NE(sent[0].body.find("name=\"token\"\r\n\r\nabc"), std::string::npos);
}

TEST_F(UserModelTest, AnswersThatAreNotSuccessWithAProfileChangeNothing) {
  app->lib.writeText("userInfo.txt", json{{"uid", 5}, {"token", "abc"}}.dump());
  // In order: no profile, a result other than success, no result at all, an empty array, text that
  // is not JSON, and a result of true where the word "success" is required.
  const char* answers[] = {R"({"result":"success"})", R"({"result":"error","profile":{"uid":1,"token":"x"}})",
                           R"({"profile":{"uid":1,"token":"x"}})", "[]", "not json",
                           R"({"result":true,"profile":{"uid":1,"token":"x"}})"};
  for (const char* a : answers) {
    reply = [a](const platform::HttpRequest&) { return std::string(a); };
    // Emptied for each answer, so the count below belongs to this round alone.
    initEvents.clear();
    app->user_model.init(5, "abc");
    clock.advance(100);
    EXPECT_EQ(initEvents.size(), 1u) << a;  // only the stored profile
    EXPECT_EQ(stored()["token"], "abc") << a;
  }
}

TEST_F(UserModelTest, ALoginProfileWithoutIdentityKeepsTheStoredOne) {
  app->lib.writeText("userInfo.txt", json{{"uid", 5}, {"token", "abc"}}.dump());
  // The profile has neither uid nor token. Saving it as it stands would lose the player's login,
  // so these two must be carried over from the stored account while the new item is added.
  reply = [](const platform::HttpRequest&) { return profileAnswer({{"item", 9}}); };
  app->user_model.init(5, "abc");
  clock.advance(100);
  EXPECT_EQ(stored()["uid"], 5);
  EXPECT_EQ(stored()["token"], "abc");
  EXPECT_EQ(stored()["item"], 9);
}

TEST_F(UserModelTest, AnUndecodableAccountFileIsKeptAside) {
  // The text breaks off in the middle of a key, as a write cut short would leave it.
  app->lib.writeText("userInfo.txt", "{\"uid\": 5, \"tok");
  EXPECT_FALSE(app->user_model.storedAccount());
  EXPECT_EQ(*app->lib.readText("userInfo.txt.bad"), "{\"uid\": 5, \"tok");
  // The damaged file is moved and not copied: its text is found under the .bad name and nothing
  // remains under the old one.
  EXPECT_FALSE(app->lib.readText("userInfo.txt"));
}

TEST_F(UserModelTest, ForcedLogoutHappensOnceAndKeepsProgress) {
  // Starting from another scene makes the later change to Controller.start visible.
  app->sceneFlow.makeScene("Controller.play");
  app->sceneFlow.changeScene("Controller.play");
  app->lib.writeText("userInfo.txt", json{{"uid", 5}, {"token", "abc"}}.dump());
  app->playerInfo.set("storyPhase", 4);
  reply = [](const platform::HttpRequest& r) {
    // Only registration gets an account; every other request, the login included, is answered with
    // the logout order.
    return r.url.ends_with("register.php") ? profileAnswer({{"uid", 6}, {"token", "new"}}, "register")
                                           : std::string(R"({"forced_logout":true})");
  };
  app->user_model.init(5, "abc");
  // Long enough for the login answer, the scene change and the new registration, each answer
  // taking 20 ms.
  clock.advance(200);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.start");
  // The old account is set aside under another name before the new one takes its place.
  EXPECT_EQ(json::parse(*app->lib.readText("userInfo.txt.logout"))["uid"], 5);
  EXPECT_EQ(stored()["uid"], 6);  // the start scene registered anew
  // The progress was set under the old account and has to survive the change to the new one.
  EXPECT_EQ(app->playerInfo.playerInfoData["storyPhase"], 4);
  app->user_model.init(6, "new");  // a second order in the same run is not followed
  clock.advance(200);
  EXPECT_EQ(stored()["uid"], 6);
}
