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
