// The desktop's rewarded video: a card that plays for a few seconds; closed after that it pays.
#include <gtest/gtest.h>

#include "support/Fixture.hpp"
#include "support/Screen.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

struct VideoTest : AppFixture {
  std::vector<std::string> heard;
  Listener listener = makeListener([this](const Event& e) { heard.push_back(e.name); });
  VideoTest() {
    app->ads.initialised = true;
    app->ads.service["rewardedVideo"] = "chartboost";
    app->ads.addEventListener(listener);
  }
  void close() {
    auto button = platform::findByValue(app->rt.native.layer(), "video-close");
    ASSERT_TRUE(button);
    const auto b = button->contentBounds();
    rt.pointerDown((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    rt.pointerUp((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
};

}  // namespace

TEST_F(VideoTest, OnlyAVideoWatchedToTheEndPays) {
  app->ads.show("rewardedVideo");
  ASSERT_TRUE(app->ads.videoCard());
  clock.advance(ads::kVideoMs / 2);
  close();
  EXPECT_EQ(heard, std::vector<std::string>{"closed"});
  EXPECT_FALSE(app->ads.videoCard());

  heard.clear();
  app->ads.show("rewardedVideo");
  clock.advance(ads::kVideoMs + 100);
  close();
  EXPECT_EQ(heard, (std::vector<std::string>{"reward", "closed"}));
}

TEST_F(VideoTest, NoCardForAPlacementTheVideoServiceDoesNotServe) {
  app->ads.service.erase("rewardedVideo");
  app->ads.show("rewardedVideo");
  EXPECT_FALSE(app->ads.videoCard());
  app->ads.show("interstitial");
  EXPECT_FALSE(app->ads.videoCard());
}

TEST_F(VideoTest, TheCardHidesEverythingBelowIt) {
  // The same card over a white and over a black screen must look the same.
  auto below = rt.display.newRect(nullptr, 0, 0, rt.display.width(), rt.display.height());
  app->ads.show("rewardedVideo");
  ASSERT_TRUE(app->ads.videoCard());
  const testing_support::Screen overWhite(clock, dir.path());
  below->setFillColor(0, 0, 0);
  const testing_support::Screen overBlack(clock, dir.path());
  ASSERT_TRUE(overWhite.ok() && overBlack.ok());
  int differing = 0;
  for (int y = 0; y < static_cast<int>(rt.display.height()); y += 3)
    for (int x = 0; x < static_cast<int>(rt.display.width()); x += 3) {
      const platform::Color a = overWhite.at(x, y), b = overBlack.at(x, y);
      differing += a.r != b.r || a.g != b.g || a.b != b.b;
    }
  EXPECT_EQ(differing, 0);
}

// With every load failing the video reports "failed" only: no card, no "reward", no "closed".
TEST_F(VideoTest, AFailedLoadReportsFailedAndPaysNothing) {
  app->ads.failLoads = true;
  app->ads.show("rewardedVideo");
  clock.advance(ads::kVideoMs + 100);
  EXPECT_FALSE(app->ads.videoCard());
  EXPECT_EQ(heard, std::vector<std::string>{"failed"});
}

// Shows before the settings answer share one count of ten attempts, 100 ms apart; the answer
// arriving meanwhile lets the next attempt through, and `remove` cancels a waiting one.
TEST_F(VideoTest, ShowsBeforeTheSettingsAreRetriedTenTimesInAll) {
  app->ads.initialised = false;
  app->ads.show("rewardedVideo");
  clock.advance(250);
  app->ads.show("rewardedVideo");
  EXPECT_EQ(app->ads.pending["rewardedVideo"].count, 4);
  clock.advance(2000);
  EXPECT_EQ(app->ads.pending["rewardedVideo"].count, 10);
  EXPECT_FALSE(app->ads.showing_ads.count("rewardedVideo"));

  app->ads.pending.clear();
  app->ads.show("rewardedVideo");
  app->ads.initialised = true;
  clock.advance(150);
  EXPECT_TRUE(app->ads.videoCard());
  EXPECT_FALSE(app->ads.pending.count("rewardedVideo"));

  app->ads.initialised = false;
  app->ads.service["footer"] = "admob";
  app->ads.show("footer", {{"x", 0}, {"y", 900}, {"width", 640}, {"height", 100}});
  app->ads.remove("footer");
  app->ads.initialised = true;
  clock.advance(500);
  EXPECT_FALSE(app->ads.panel("footer"));
}

// A placement with a rectangle gets a panel there; a full-screen ad hides the panels and its
// closing brings them back, but never brings back the video.
TEST_F(VideoTest, BannersSitAtTheirRectangleAndMakeWayForTheInterstitial) {
  app->ads.service["interstitial"] = "chartboost";
  app->ads.service["footer"] = "admob";
  app->ads.show("footer", {{"x", 0}, {"y", 918}, {"width", 640}, {"height", 100}});
  auto footer = app->ads.panel("footer");
  ASSERT_TRUE(footer);
  const auto b = footer->contentBounds();
  EXPECT_EQ(std::tuple(b.xMin, b.yMin, b.xMax, b.yMax), std::tuple(0.f, 918.f, 640.f, 1018.f));
  app->ads.service["icon"] = "admob";
  app->ads.show("icon", {{"x", 0}, {"y", 0}});
  EXPECT_FALSE(app->ads.panel("icon")) << "no rectangle, nothing to draw";
  app->ads.show("unrouted_footer", {{"x", 0}, {"y", 0}, {"width", 640}, {"height", 100}});
  EXPECT_FALSE(app->ads.panel("unrouted_footer"));
  EXPECT_TRUE(app->ads.showing_ads.count("unrouted_footer")) << "recorded even when served by nobody";

  heard.clear();  // the banner network's own reports
  app->ads.show("interstitial");
  ASSERT_TRUE(app->ads.interstitialCard());
  EXPECT_FALSE(footer->isVisible);
  auto button = platform::findByValue(app->rt.native.layer(), "ad-close");
  ASSERT_TRUE(button);
  const auto c = button->contentBounds();
  rt.pointerDown((c.xMin + c.xMax) / 2, (c.yMin + c.yMax) / 2);
  rt.pointerUp((c.xMin + c.xMax) / 2, (c.yMin + c.yMax) / 2);
  EXPECT_TRUE(footer->isVisible);
  EXPECT_EQ(heard, std::vector<std::string>{"closed"});

  app->ads.remove("footer");
  EXPECT_FALSE(app->ads.panel("footer"));
  EXPECT_FALSE(footer->parent());
}
