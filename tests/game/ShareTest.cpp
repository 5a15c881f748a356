// Posts: the server's templates and placeholders, the Twitter hand-over, and LINE's completion
// told by the time spent away.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

struct ShareTest : AppFixture {
  // Collects what the platform traces, such as the addresses it opens; the tests search this text.
  std::ostringstream trace;
  std::vector<json> heard;
  ShareTest() {
    rt.trace.enable(trace);
    app->playerInfo.init();
    // The path of this base reappears in the traced LINE address, which is written without scheme
    // and host.
    app->config.urlBase = "http://h/side/ternoka/solvane/";
  }
  // The message and url are recognisable defaults, so a test can tell a template's text from the
  // option's own. The listener points into the fixture and collects each completion in heard.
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
  // A comment is either a list with one text per stage or a single text.
  app->share_data = json::parse(R"({"charge": {"comment": ["one", "two @name@rarity!", "three"], "url": "http://x/"},
                                    "clear": {"comment": "fixed"}})");
  auto byStage = option("charge");
  // Stages count from 1, so stage 2 picks the second text. The name fills its placeholder and the
  // rarity, not set here, leaves nothing: "two 花子!".
  byStage.stage = 2;
  byStage.name = "花子";
  const auto made = app->share.prepared(byStage);
  EXPECT_EQ(made.message, "two 花子!");
  EXPECT_EQ(made.url, "http://x/");
  EXPECT_EQ(app->share.prepared(option("clear")).message, "fixed");
  EXPECT_EQ(app->share.prepared(option("still")).message, "default") << "no template";
  auto outOfRange = option("charge");
  // Three texts and stage 9: with no text for the stage, the option's own message is kept.
  outOfRange.stage = 9;
  EXPECT_EQ(app->share.prepared(outOfRange).message, "default");
}

TEST_F(ShareTest, EachTwitterPostIsHandedToTheBrowser) {
  const auto o = option("still");
  app->share.twitter(o);
  app->share.twitter(o);
  EXPECT_TRUE(heard.empty()) << "opening the composer is not a post";
  const std::string t = trace.str();
  const auto first = t.find("open-url /intent/tweet");
  ASSERT_NE(first, std::string::npos) << t;
  // The search starts one past the first match, so only a second hand-over can satisfy it.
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
  // Only 50 ms have passed since the quick return, so the share is still waiting and this longer
  // absence can complete it. After 3000 ms on the screen it would be too late, as the table in the
  // next test shows.
  rt.suspend();
  clock.advance(11000);
  rt.resume();
  clock.advance(50);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["action"], "sent");
}

// A hand-off pays the option that started it, once, when the player is back after more than 10 s
// away (in the background, or behind the browser on the desktop), and never pays a later share.
TEST_F(ShareTest, AHandOffPaysItsOwnOptionOnlyAfterMoreThanTenSecondsAway) {
  const struct {
    const char* what;
    // Each step is a word, an argument and sometimes a number. line, twitter and post take the tag
    // of the option they share, and post also the alert button to answer; away, behind and wait
    // take milliseconds. Exactly 10000 away does not pay, as the limit itself is excluded.
    std::vector<std::string> steps;
    std::string paid;  // the options whose listeners were called, in order
  } cases[] = {
      {"LINE, back after 5 s", {"line A", "away 5000"}, ""},
      {"LINE, back after 10 s", {"line A", "away 10000"}, ""},
      {"LINE, back after 11 s", {"line A", "away 11000"}, "A"},
      {"Twitter, back after 5 s", {"twitter A", "away 5000"}, ""},
      {"Twitter, back after 11 s", {"twitter A", "away 11000"}, "A"},
      {"Twitter, the browser in front for 11 s", {"twitter A", "behind 11000"}, "A"},
      {"paid once", {"line A", "away 11000", "away 11000"}, "A"},
      {"a quick return, and away again too late", {"line A", "away 5000", "wait 3000", "away 11000"}, ""},
      {"two shares in a row", {"twitter A", "twitter B", "away 11000"}, "B"},
      {"a share, then another type posted", {"line A", "post B 1", "away 11000"}, "B"},
      {"a share, then another type given up", {"line A", "away 5000", "wait 3000", "post B 3", "away 11000"}, ""},
  };
  for (const auto& c : cases) {
    // The listeners of a case refer to this string, which lives for one round only. The 3000 ms at
    // the end of the round let waiting shares lapse before it is gone.
    std::string paid;
    const auto make = [&](const std::string& tag, const std::string& type) {
      auto o = option(type);
      // The tag is copied because the listener is called long after make has returned; paid is
      // shared so that the order of the calls shows.
      o.listener = [&paid, tag](const json& e) {
        EXPECT_EQ(e["action"], "sent");
        paid += tag;
      };
      return o;
    };
    for (const std::string& step : c.steps) {
      std::istringstream in(step);
      std::string op, arg;
      // Only post has a third word; for the other steps n stays 0 and is not used.
      int n = 0;
      in >> op >> arg >> n;
      if (op == "line") app->share.line(make(arg, "still"));
      else if (op == "twitter") app->share.twitter(make(arg, "still"));
      else if (op == "post") {
        app->share.post(make(arg, "charge"));
        rt.native.answerAlert(n);
      } else if (op == "wait") {
        clock.advance(std::stod(arg));
      } else {
        const bool behind = op == "behind";
        // Losing focus stands for the browser in front on the desktop, suspending for the app in
        // the background; both must measure the absence alike.
        behind ? rt.loseFocus() : rt.suspend();
        clock.advance(std::stod(arg));
        behind ? rt.gainFocus() : rt.resume();
        // The result of an absence is read a moment after the return, not inside the resume call.
        clock.advance(50);
      }
    }
    EXPECT_EQ(paid, c.paid) << c.what;
    clock.advance(3000);  // whatever still waits is given up
  }
}

TEST_F(ShareTest, TheDayCheckOpensTheShareRewardOnANewDay) {
  // check() also writes: on this first call it returns 0 and turns is_share from 0 to 1.
  app->playerInfo.set("is_share", 0);
  EXPECT_EQ(app->share.check(), 0);
  EXPECT_EQ(app->playerInfo.num("is_share"), 1);
  app->playerInfo.set("share_date", 99999999);
  EXPECT_EQ(app->share.check(), -1);
}
