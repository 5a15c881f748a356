/*
 * Drives scene changes through rt.scenes and compares the exact order of the lifecycle events they
 * send. Recorder builds scenes whose listeners write to one shared log, so the order between two
 * scenes shows as well as the order within one. Tests about a later change clear the log after the
 * first. A change without a fade finishes within the call, while a faded one needs clock.advance
 * to reach didShow.
 */
#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

namespace {
struct Recorder {
  std::vector<std::string> log;
  // The listeners hold this Recorder by pointer, so it must stay in place while its scenes can
  // still send events.
  std::shared_ptr<Scene> make(const std::string& name) {
    auto s = std::make_shared<Scene>();
    for (auto [phase, label] : {std::pair{ScenePhase::Created, "created"}, {ScenePhase::WillShow, "willShow"},
                                {ScenePhase::DidShow, "didShow"}, {ScenePhase::WillHide, "willHide"},
                                {ScenePhase::DidHide, "didHide"}, {ScenePhase::Destroyed, "destroyed"},
                                {ScenePhase::OverlayBegan, "overlayBegan"}, {ScenePhase::OverlayEnded, "overlayEnded"}}) {
      // A lambda cannot capture a structured binding before C++20, hence the copy.
      std::string l = label;
      s->on(phase, [this, name, l](Scene&, const SceneEvent& e) {
        // Null parameters add nothing: "a:willHide", but "a:willShow:{"k":1}" with them.
        log.push_back(name + ":" + l + (e.params.is_null() ? "" : ":" + e.params.dump()));
      });
    }
    return s;
  }
};
}  // namespace

using ScenesTest = RuntimeFixture;

TEST_F(ScenesTest, ChangesRunTheLifecycleAndPurgeTheSceneLeft) {
  Recorder r;
  rt.scenes.registerScene("a", r.make("a"));
  rt.scenes.registerScene("b", r.make("b"));
  rt.scenes.gotoScene("a", {0, {{"k", 1}}});
  rt.scenes.gotoScene("b", {});
  // "a" is destroyed before "b" is created, and the parameters come with the two show events, not
  // with created.
  EXPECT_EQ(r.log, (std::vector<std::string>{"a:created", "a:willShow:{\"k\":1}", "a:didShow:{\"k\":1}", "a:willHide",
                                             "a:didHide", "a:destroyed", "b:created", "b:willShow", "b:didShow"}));
  EXPECT_EQ(rt.scenes.previousName(), "a");
  EXPECT_EQ(rt.scenes.currentName(), "b");
}

TEST_F(ScenesTest, OverlaysLeaveTheSceneBelowAsItWas) {
  Recorder r;
  rt.scenes.registerScene("home", r.make("home"));
  rt.scenes.registerScene("shop", r.make("shop"));
  rt.scenes.gotoScene("home", {});
  r.log.clear();
  rt.scenes.showOverlay("shop", {});
  EXPECT_EQ(rt.scenes.overlayName(), "shop");
  rt.scenes.hideOverlay();
  // "home" hears of the overlay only after its didShow and after its destruction, and gets no hide
  // event itself.
  EXPECT_EQ(r.log, (std::vector<std::string>{"shop:created", "shop:willShow", "shop:didShow", "home:overlayBegan",
                                             "shop:willHide", "shop:didHide", "shop:destroyed", "home:overlayEnded"}));
  EXPECT_EQ(rt.scenes.currentName(), "home");
  EXPECT_TRUE(rt.scenes.overlayName().empty());
}

TEST_F(ScenesTest, FadedChangeShowsTheNewSceneAfterItsTime) {
  Recorder r;
  rt.scenes.registerScene("a", r.make("a"));
  rt.scenes.registerScene("b", r.make("b"));
  rt.scenes.gotoScene("a", {});
  r.log.clear();
  rt.scenes.gotoScene("b", {400, nullptr});
  // Before the clock moves, "b" is already built, while the end of hiding "a" waits for the fade.
  EXPECT_EQ(r.log, (std::vector<std::string>{"a:willHide", "b:created", "b:willShow"}));
  clock.advance(500);
  EXPECT_EQ(r.log.back(), "b:didShow");
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "a:destroyed"), r.log.end());
}

TEST_F(ScenesTest, AFadedChangeDuringAFadeLetsTheFirstOneFinishHidingItsScene) {
  Recorder r;
  for (const char* name : {"a", "b", "c"}) rt.scenes.registerScene(name, r.make(name));
  rt.scenes.gotoScene("a", {});
  r.log.clear();
  rt.scenes.gotoScene("b", {400, nullptr});
  clock.advance(100);
  rt.scenes.gotoScene("c", {400, nullptr});
  clock.advance(600);
  // The second fade starts at 100 ms and ends by 500, within the 700 played. "b" is left before it
  // was fully shown, so it has no didShow.
  EXPECT_EQ(r.log, (std::vector<std::string>{"a:willHide", "b:created", "b:willShow", "b:willHide", "c:created",
                                             "c:willShow", "a:didHide", "a:destroyed", "b:didHide", "b:destroyed",
                                             "c:didShow"}));
}

TEST_F(ScenesTest, ReloadRebuildsTheCurrentSceneWithItsParameters) {
  Recorder r;
  rt.scenes.registerScene("a", r.make("a"));
  rt.scenes.gotoScene("a", {0, {{"id", 3}}});
  r.log.clear();
  rt.scenes.reloadScene();
  // The parameters are not passed again: the reload takes them from the last change.
  EXPECT_EQ(r.log, (std::vector<std::string>{"a:willHide", "a:didHide", "a:destroyed", "a:created",
                                             "a:willShow:{\"id\":3}", "a:didShow:{\"id\":3}"}));
}
