// Posts: the server's templates and placeholders, the Twitter hand-over, and LINE's completion
// told by the time spent away.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

struct ShareTest : AppFixture {
  std::ostringstream trace;
  std::vector<json> heard;
  ShareTest() {
    rt.trace.enable(trace);
    app->playerInfo.init();
    app->config.urlBase = "http://h/side/ternoka/solvane/";
  }
  share::Option option(const std::string& type) {
    share::Option o;
    o.type = type;
    o.message = "default";
    o.url = "http://h/sc.php";
    o.listener = [this](const json& e) { heard.push_back(e); };
    return o;
  }
};

}  // namespace

TEST_F(ShareTest, TemplatesAndPlaceholdersMakeTheMessage) {
  app->share_data = json::parse(R"({"charge": {"comment": ["one", "two @name@rarity!", "three"], "url": "http://x/"},
                                    "clear": {"comment": "fixed"}})");
  auto byStage = option("charge");
  byStage.stage = 2;
  byStage.name = "花子";
  const auto made = app->share.prepared(byStage);
  EXPECT_EQ(made.message, "two 花子!");
  EXPECT_EQ(made.url, "http://x/");
  EXPECT_EQ(app->share.prepared(option("clear")).message, "fixed");
  EXPECT_EQ(app->share.prepared(option("still")).message, "default") << "no template";
  auto outOfRange = option("charge");
  outOfRange.stage = 9;
  EXPECT_EQ(app->share.prepared(outOfRange).message, "default");
}

TEST_F(ShareTest, EachTwitterPostIsHandedToTheBrowserAndHeardAtOnce) {
  const auto o = option("still");
  app->share.twitter(o);
  app->share.twitter(o);
  ASSERT_EQ(heard.size(), 2u);
  const std::string t = trace.str();
  const auto first = t.find("open-url /intent/tweet");
  ASSERT_NE(first, std::string::npos) << t;
  EXPECT_NE(t.find("open-url /intent/tweet", first + 1), std::string::npos) << t;
}

TEST_F(ShareTest, ALinePostCountsWhenThePlayerWasAwayMoreThanTenSeconds) {
  app->share.line(option("still"));
  EXPECT_NE(trace.str().find("open-url /side/ternoka/solvane/line.php"), std::string::npos) << trace.str();
  rt.suspend();
  clock.advance(5000);
  rt.resume();
  clock.advance(50);
  EXPECT_TRUE(heard.empty()) << "a quick return is not a post";
  rt.suspend();
  clock.advance(11000);
  rt.resume();
  clock.advance(50);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["action"], "sent");
}

TEST_F(ShareTest, TheDayCheckOpensTheShareRewardOnANewDay) {
  app->playerInfo.set("is_share", 0);
  EXPECT_EQ(app->share.check(), 0);
  EXPECT_EQ(app->playerInfo.num("is_share"), 1);
  app->playerInfo.set("share_date", 99999999);
  EXPECT_EQ(app->share.check(), -1);
}
