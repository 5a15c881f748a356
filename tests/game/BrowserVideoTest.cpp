// The rewarded video in the system browser: the session it keeps, the return link's check on
// the device, and the server's confirmation before "reward".
#include <gtest/gtest.h>

#include <functional>

#include "platform/Crypto.hpp"
#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

const std::string kPage = "http://h/side/ternoka/solvane/video/watch.php";

// A return link as the video page writes it, for `session`, with the right hash for that
// session (a solt of the server's making stands in as any letters and digits).
std::string returnFor(const std::string& session, const std::string& solt = "0f3a9c") {
  return "solvane://reward?session=" + session + "&solt=" + solt + "&hash=" + platform::crypto::sha256Hex(session + solt);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct BrowserVideoTest : AppFixture {
  testing_support::ScriptedServer server;
  std::vector<std::string> heard;
  Listener listener = makeListener([this](const Event& e) {
    heard.push_back(e.name);
    // The browser video's outcomes; the web-view ads' own load reports carry no type.
    if (e.name == "reward" || e.name == "failed") {
      EXPECT_EQ(e.text("type"), "webviewAds");
    }
  });
  BrowserVideoTest() {
    server.install(rt);
    server.answer("video/verify.php", {{"result", "success"}});
    testing_support::pastTheStart(*app);
    app->user_model.userInfoData = {{"id", 41}, {"token", "tok"}};
    app->ads.service["rewardedVideo"] = "nend";
    app->ads.webview.init({{"rewardedVideo", kPage}});
    app->ads.addEventListener(listener);
  }
  std::optional<std::string> session() { return app->lib.readText(browser_video::kSessionFile); }
  // Shows the video and answers the session the browser was opened with.
  std::string watch() {
    app->ads.show("rewardedVideo");
    const std::string opened = rt.lastOpenedURL();
    EXPECT_TRUE(opened.starts_with(kPage + "?session=")) << opened;
    return opened.substr(opened.find('=') + 1);
  }
  void deliver(const std::string& link) {
    rt.openByLink(link);
    clock.advance(200);
  }
};

}  // namespace

TEST_F(BrowserVideoTest, AVideoKeepsAFreshSessionAndOpensThePageForIt) {
  const std::string first = watch();
  EXPECT_EQ(session(), first);
  EXPECT_EQ(first.size(), browser_video::kSessionLength);
  EXPECT_EQ(first.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << first;
  EXPECT_NE(watch(), first);
  EXPECT_TRUE(heard.empty());
}

TEST_F(BrowserVideoTest, ReturnLinksParseOnlyWhenWellFormed) {
  struct Case {
    const char* link;
    bool parses;
  };
  const Case cases[] = {
      {"solvane://reward?session=ab1&solt=x9&hash=ff00", true},
      {"solvane://reward?solt=x9&hash=FF00", true},  // upper case parses, and fails the check
      {"solvane://reward?session=ab1&hash=ff00", false},
      {"solvane://reward?session=ab1&solt=x9", false},
      {"solvane://reward?solt=&hash=ff00", false},
      {"solvane://reward?solt=x9&hash=ff00%3B", false},
      {"solvane://reward?solt=x9;&hash=ff00", false},
      {"solvane://reward?solt=x9&hash=ff00&", false},
      {"solvane://reward?solt=x9&solt=y1&hash=ff00", false},
      {"solvane://reward?solt=x9&hash=ff00&next=1", false},
      {"solvane://reward", false},
  };
  for (const Case& c : cases) EXPECT_EQ(browser_video::parseReturn(c.link).has_value(), c.parses) << c.link;
}

// Each return is checked against the session the device keeps, then confirmed by the server.
TEST_F(BrowserVideoTest, OnlyTheProofOfTheKeptSessionPays) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& session)> link;
    std::vector<std::string> heard;
    std::size_t verifies;
  };
  const Case cases[] = {
      {"good", [](const std::string& s) { return returnFor(s); }, {"reward"}, 1},
      {"upper-case hash",
       [](const std::string& s) { return "solvane://reward?solt=0f3a9c&hash=" + upper(platform::crypto::sha256Hex(s + "0f3a9c")); },
       {"failed"}, 0},
      {"wrong session", [](const std::string&) { return returnFor("zzzzzzz"); }, {"failed"}, 0},
      {"missing solt", [](const std::string& s) { return "solvane://reward?session=" + s + "&hash=00"; }, {}, 0},
      {"junk characters", [](const std::string& s) { return returnFor(s, "0f3a-9c"); }, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    server.requests.clear();
    const std::string s = watch();
    deliver(c.link(s));
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(server.to("video/verify.php").size(), c.verifies);
    // Only a paid session is spent.
    EXPECT_EQ(session().has_value(), c.heard != std::vector<std::string>{"reward"});
  }
}

// The link's own "session=" is not what is checked or sent: the kept one is.
TEST_F(BrowserVideoTest, TheServerIsToldTheKeptSessionAndTheProof) {
  const std::string s = watch();
  deliver("solvane://reward?session=other12&solt=0f3a9c&hash=" + platform::crypto::sha256Hex(s + "0f3a9c"));
  ASSERT_EQ(server.to("video/verify.php").size(), 1u);
  const auto form = server.to("video/verify.php")[0].form;
  EXPECT_EQ(form.at("session"), s);
  EXPECT_EQ(form.at("solt"), "0f3a9c");
  EXPECT_EQ(form.at("hash"), platform::crypto::sha256Hex(s + "0f3a9c"));
  EXPECT_EQ(form.at("uid"), "41");
  EXPECT_EQ(form.at("token"), "tok");
  EXPECT_EQ(heard, std::vector<std::string>{"reward"});
}

TEST_F(BrowserVideoTest, ASecondDeliveryOfTheSameLinkPaysNothing) {
  const std::string link = returnFor(watch());
  deliver(link);
  deliver(link);
  EXPECT_EQ(heard, (std::vector<std::string>{"reward", "failed"}));
  EXPECT_EQ(server.to("video/verify.php").size(), 1u);
}

TEST_F(BrowserVideoTest, OfTwoVideosInARowOnlyTheSecondPays) {
  const std::string first = watch(), second = watch();
  deliver(returnFor(first));
  EXPECT_EQ(heard, std::vector<std::string>{"failed"});
  deliver(returnFor(second));
  EXPECT_EQ(heard, (std::vector<std::string>{"failed", "reward"}));
}

// The server's no (a solt it did not mint, a session paid before) keeps the session, so a later
// genuine return still counts.
TEST_F(BrowserVideoTest, AServerRefusalReportsFailedAndKeepsTheSession) {
  server.answer("video/verify.php", {{"result", "error"}, {"reason", "invalid proof"}});
  const std::string s = watch();
  deliver(returnFor(s, "forged1"));
  EXPECT_EQ(heard, std::vector<std::string>{"failed"});
  EXPECT_EQ(session(), s);
  server.answer("video/verify.php", {{"result", "success"}});
  deliver(returnFor(s));
  EXPECT_EQ(heard, (std::vector<std::string>{"failed", "reward"}));
  EXPECT_FALSE(session());
}

// A return that comes while the game is still starting waits for the account before it is
// checked, and is then checked once.
TEST_F(BrowserVideoTest, AReturnBeforeTheAccountIsKnownWaitsForIt) {
  const std::string s = watch();
  app->user_model.userInfoData = json::object();
  deliver(returnFor(s));
  clock.advance(1000);
  EXPECT_TRUE(heard.empty());
  app->user_model.userInfoData = {{"id", 41}, {"token", "tok"}};
  clock.advance(200);
  EXPECT_EQ(heard, std::vector<std::string>{"reward"});
  EXPECT_EQ(server.to("video/verify.php").size(), 1u);
}

TEST_F(BrowserVideoTest, NoPageForTheVideoShowsNothing) {
  app->ads.webview.init({});
  app->ads.show("rewardedVideo");
  EXPECT_EQ(rt.lastOpenedURL(), "");
  EXPECT_FALSE(session());
  EXPECT_FALSE(app->ads.videoCard());
  EXPECT_EQ(heard, std::vector<std::string>{"webviewAds"});  // its "fail" report, no outcome
}
