#include <gtest/gtest.h>

#include <fstream>

#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

struct SceneFlowTest : AppFixture {
  void SetUp() override {
    for (const char* name : {"Controller.a", "Controller.b"}) app->sceneFlow.makeScene(name);
  }
  std::vector<std::string> analyticsNames() {
    std::vector<std::string> names;
    std::ifstream in(documents() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) names.push_back(json::parse(line)["name"]);
    return names;
  }
  int covers() {
    int n = 0;
    for (auto& c : rt.display.stage().children())
      if (c->kind() == platform::Kind::Rect && c->contentBounds().width() == 320 &&
          (c->contentBounds().xMin == -320 || c->contentBounds().xMin == 640))
        ++n;
    return n;
  }
};

TEST_F(SceneFlowTest, SameSceneTwiceLogsTwiceAndKeepsOnePairOfCovers) {
  app->sceneFlow.changeScene("Controller.a");
  app->sceneFlow.changeScene("Controller.a");
  EXPECT_EQ(analyticsNames(), (std::vector<std::string>{"Controller.a", "Controller.a"}));
  EXPECT_EQ(covers(), 2);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.a");
}

TEST_F(SceneFlowTest, ChangeRemovesAdsButOverlaysLeaveThem) {
  app->sceneFlow.changeScene("Controller.a");
  app->ads.show("banner");
  app->sceneFlow.openOverlay("Controller.b");
  EXPECT_EQ(app->ads.showing_ads.count("banner"), 1u);
  EXPECT_EQ(analyticsNames().back(), "Controller.b");
  app->sceneFlow.closeOverlay();
  app->sceneFlow.changeScene("Controller.b");
  EXPECT_TRUE(app->ads.showing_ads.empty());
  EXPECT_EQ(app->sceneFlow.previousSceneName(), "Controller.a");
  // Covers lie above the new scene's view.
  auto& children = rt.display.stage().children();
  EXPECT_EQ(children.back().get(), app->sceneFlow.right_cover());
}
