#include "Controller/album_list.hpp"

#include "App.hpp"
#include "Controller/album.hpp"
#include "Controller/screen.hpp"

namespace game {

album_list::album_list(App& app) : app_(app), scene_(app.sceneFlow.makeScene(kName)), view_(app) {
  scene_->on(platform::ScenePhase::WillShow,
             [this](platform::Scene& s, const platform::SceneEvent& e) { enter(s, e.params); });
  scene_->on(platform::ScenePhase::WillHide, [this](platform::Scene&, const platform::SceneEvent&) { leave(); });
}

void album_list::enter(platform::Scene& s, const json& params) {
  stage_ = params.is_object() ? params.value("id", json()) : json();
  chosen_.reset();
  shown_ = true;
  listeners_.listen(view_, makeListener([this](const Event& e) {
    if (e.name == "album_list_view-tapEventListener") tapped(e.text("value"), e["params"]);
  }));
  listeners_.listen(app_.ads, makeListener([this](const Event& e) {
    if (e.name == "reward") rewarded();
  }));
  view_.create(*s.view());
  if (toNumber(stage_)) app_.story_model.get(stage_);
  else dprint(app_.print, "album_list: no stage in", params.dump());
  showBottomPlacement(app_, "album_list");
  app_.director.pageAds();
  app_.sound.changeLoop(app_.sound.entry("album"));
}

void album_list::leave() {
  shown_ = false;
  view_.destroy();
  listeners_.clear();
}

void album_list::tapped(const std::string& value, const json& params) {
  if (value == "back") {
    app_.sceneFlow.changeScene(album::kName);
  } else if (value == "still") {
    app_.sceneFlow.changeScene(album::kName, {0, {{"type", "still"}}});
  } else if (value == "lock") {
    app_.rt.native.showAlert("☆未開放のストーリー☆", "まだこのストーリーは見ることができません。", {"OK"});
  } else if (value == "unlock") {
    chosen_ = toNumber(params.is_object() ? params.value("id", json()) : json()).value_or(1).get<int>();
    app_.rt.native.showAlert("☆ストーリーを見返す☆", "動画を見るとストーリーを見返すことができます。", {"はい", "いいえ"},
                             [this](int index) {
                               if (index != 1 || !shown_) return;
                               app_.sound.stop(app_.sound.loopPlayer);
                               app_.sound.loopPlayer = 0;
                               app_.ads.show("rewardedVideo");
                             });
  }
}

void album_list::rewarded() {
  // A video that completes when no short story was chosen has nothing to read.
  if (!chosen_) return;
  const int entry = *chosen_;
  app_.rt.native.showAlert("☆動画視聴完了☆", "ストーリーを読み返します", {"OK"}, [this, entry](int) {
    if (!shown_) return;
    app_.sceneFlow.changeScene(screen::kName, {0, {{"id", stage_}, {"ss_id", entry}, {"epilogue", false}}});
  });
  app_.sound.changeLoop(app_.sound.entry("album"));
}

}  // namespace game
