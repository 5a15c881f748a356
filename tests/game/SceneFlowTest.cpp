/*
 * Drives scene changes and overlays by name, then checks what each one leaves behind: covers on
 * the stage, ads on show, analytics lines, timers and listeners. A scene receives a visit object
 * on entry and starts its work through it, so that leaving can end that work in one go. Time moves
 * only when a test advances the fixture's clock, which is how timers and frames are made to run.
 * The tests compare the state before a visit with the state after it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Controller/scene_base.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

struct SceneFlowTest : AppFixture {
  void SetUp() override {
    // These names become known to the flow only; the app's own scene table does not hold them, as
    // the last check of the table test shows.
    for (const char* name : {"Controller.a", "Controller.b"}) app->sceneFlow.makeScene(name);
    // The ad settings have come: shows are recorded at once.
    app->ads.initialised = true;
  }
  // Rereads the whole file on each call and keeps its line order, so back() is the newest entry.
  std::vector<std::string> analyticsNames() {
    std::vector<std::string> names;
    std::ifstream in(documents() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) names.push_back(json::parse(line)["name"]);
    return names;
  }
  // Recognises a cover by its shape: 320 wide, either ending at x = 0 (from -320) or starting at x
  // = 640. Covers made twice would therefore raise the count above 2.
  int covers() {
    int n = 0;
    for (auto& c : rt.display.stage().children())
      if (c->kind() == platform::Kind::Rect && c->contentBounds().width() == 320 &&
          (c->contentBounds().xMin == -320 || c->contentBounds().xMin == 640))
        ++n;
    return n;
  }
};

// A change to the scene already showing is still a full change, so it is logged again, while the
// covers must not pile up.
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
  // An overlay does not count as a scene here: had it become the current one, the previous name
  // would be Controller.b.
  EXPECT_EQ(app->sceneFlow.previousSceneName(), "Controller.a");
  // Covers lie above the new scene's view.
  auto& children = rt.display.stage().children();
  EXPECT_EQ(children.back().get(), app->sceneFlow.right_cover());
}

namespace {

// A scene that starts one of everything a visit can own.
struct Probe : Scene {
  explicit Probe(App& app) : Scene(app, "Controller.probe") {}
  int heard = 0, fired = 0, frames = 0, left = 0;
  json entered;
  std::function<void()> late;  // a guarded callback kept past the visit
  // The listener and the late callback both add to heard, so one event and one direct call make 2.
  void enter(Visit& v, const json& params) override {
    entered = params;
    v.listen(app_.playerInfo, [this](const Event&) { ++heard; });
    v.after(100, [this] { ++fired; });
    v.onFrame([this](double) { ++frames; });
    v.showAd("probe_banner");
    late = v.guard([this] { ++heard; });
  }
  void leave() override { ++left; }
};

}  // namespace

TEST_F(SceneFlowTest, AVisitEndsEverythingItStartedWhenItsSceneOrOverlayHides) {
  Probe probe(*app);
  for (bool overlay : {false, true}) {
    SCOPED_TRACE(overlay ? "overlay" : "scene");
    probe.heard = probe.fired = probe.frames = probe.left = 0;
    app->sceneFlow.changeScene("Controller.a");
    app->ads.show("banner");
    // Taken with Controller.a showing and before the probe enters, so the counts after it leaves
    // can be compared with the same state.
    const std::size_t timers = rt.timers.size(), listeners = app->playerInfo.listenerCount();
    if (overlay) app->sceneFlow.openOverlay("Controller.probe", {0, {{"id", 3}}});
    else app->sceneFlow.changeScene("Controller.probe", {0, {{"id", 3}}});
    EXPECT_EQ(probe.entered, (json{{"id", 3}}));
    app->playerInfo.dispatchEvent({"playerInfo-reload"});
    probe.late();
    // 200 ms is twice the timer's delay, and fired must still be 1: the timer runs once and does
    // not repeat.
    clock.advance(200);
    EXPECT_EQ(probe.heard, 2);
    EXPECT_EQ(probe.fired, 1);
    EXPECT_GT(probe.frames, 0);
    EXPECT_TRUE(app->ads.showing_ads.count("probe_banner"));

    if (overlay) app->sceneFlow.closeOverlay();
    else app->sceneFlow.changeScene("Controller.a");
    EXPECT_EQ(probe.left, 1);
    // The number of frames in 200 ms is not fixed by the test, so it is read after the visit has
    // ended and must then stand still.
    const int frames = probe.frames;
    app->playerInfo.dispatchEvent({"playerInfo-reload"});
    // The callback can still be called after the visit, but its guard keeps the body from running:
    // heard stays at 2.
    probe.late();
    clock.advance(200);
    EXPECT_EQ(probe.heard, 2);
    EXPECT_EQ(probe.frames, frames);
    EXPECT_EQ(app->playerInfo.listenerCount(), listeners);
    EXPECT_EQ(rt.timers.size(), timers);
    EXPECT_FALSE(app->ads.showing_ads.count("probe_banner"));
    // An overlay's placements go with it; the scene below keeps its own.
    EXPECT_EQ(app->ads.showing_ads.count("banner"), overlay ? 1u : 0u);
  }
}

TEST_F(SceneFlowTest, EveryNamedSceneIsInTheTable) {
  for (const char* name : {scenes::start, scenes::screen, scenes::play, scenes::charge, scenes::album,
                           scenes::album_list, scenes::still, scenes::profile}) {
    // ASSERT ends the test on a null scene, before the next line would dereference it.
    ASSERT_NE(app->scene(name), nullptr) << name;
    EXPECT_STREQ(app->scene(name)->name(), name);
  }
  EXPECT_EQ(app->scene("Controller.a"), nullptr);
}

TEST_F(SceneFlowTest, AVisitLeftFromInsideItsEntryEndsOnceTheEntryIsDone) {
  struct Hasty : Scene {
    explicit Hasty(App& app) : Scene(app, "Controller.hasty") {}
    int left = 0, fired = 0;
    void enter(Visit& v, const json&) override {
      // This change runs while the outer changeScene is still inside enter. The leaving waits
      // until enter returns, so left is still 0 below, and the visit can still take on a timer and
      // an ad.
      app_.sceneFlow.changeScene("Controller.a");
      // Still inside the entry: what it starts now ends with it.
      v.after(100, [this] { ++fired; });
      v.showAd("hasty_banner");
      EXPECT_EQ(left, 0);
    }
    void leave() override { ++left; }
  } hasty(*app);
  app->sceneFlow.changeScene("Controller.hasty");
  EXPECT_EQ(hasty.left, 1);
  // The inner change wins: the outer call does not put Controller.hasty back once its entry
  // returns.
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.a");
  EXPECT_FALSE(app->ads.showing_ads.count("hasty_banner"));
  clock.advance(200);
  EXPECT_EQ(hasty.fired, 0);
}
