/*
 * Lists one chapter's short stories and reopens a chosen one after a rewarded video. The chapter
 * id arrives with the scene parameters; a tap on an open story stores its number in chosen_ and
 * asks for the video. The reward event then leads to rewarded, which opens the reading scene with
 * both numbers.
 */
#include "Controller/album_list.hpp"

#include "App.hpp"
#include "Controller/album.hpp"

namespace game {

album_list::album_list(App& app) : Scene(app, scenes::album_list), view_(app) {}

void album_list::enter(Visit& v, const json& params) {
  stage_ = params.is_object() ? params.value("id", json()) : json();
  // A choice left from an earlier visit must not be paid by a reward in this one.
  chosen_.reset();
  v.listen(view_, [this](const Event& e) {
    if (e.name == album_list_view::kTapEvent) tapped(e.text("value"), e["params"]);
  });
  v.listen(app_.ads, [this](const Event& e) {
    if (e.name == ads::kRewardEvent) rewarded();
  });
  view_.create(v.view);
  if (toNumber(stage_)) app_.story_model.get(stage_);
  else dprint(app_.print, "album_list: no stage in", params.dump());
  showBottomPlacement(app_, v, "album_list");
  app_.director.pageAds();
  app_.sound.changeLoop(app_.sound.entry("album"));
}

void album_list::tapped(const std::string& value, const json& params) {
  if (value == "back") {
    app_.sceneFlow.changeScene(scenes::album);
  } else if (value == "still") {
    app_.sceneFlow.changeScene(scenes::album, {0, {{"type", "still"}}});
  } else if (value == "lock") {
    app_.rt.native.showAlert("☆未開放のストーリー☆", "まだこのストーリーは見ることができません。", {"OK"});
  } else if (value == "unlock") {
    // A missing or non-numeric id selects entry 1.
    chosen_ = toNumber(params.is_object() ? params.value("id", json()) : json()).value_or(1).get<int>();
    app_.rt.native.showAlert("☆ストーリーを見返す☆", "動画を見るとストーリーを見返すことができます。", {"はい", "いいえ"},
                             visit()->guard([this](int index) {
                               // Buttons count from 1, so only "はい" goes on to the video.
                               if (index != 1) return;
                               app_.sound.stop(app_.sound.loopPlayer);
                               // The handle is cleared together with the stop; rewarded starts the
                               // album loop again.
                               app_.sound.loopPlayer = 0;
                               app_.ads.show("rewardedVideo");
                             }));
  }
}

void album_list::rewarded() {
  // A video that completes when no short story was chosen has nothing to read.
  if (!chosen_) return;
  // The number is copied, so the alert opens the story that was chosen when the reward came, even
  // if chosen_ changes before it is answered.
  const int entry = *chosen_;
  app_.rt.native.showAlert("☆動画視聴完了☆", "ストーリーを読み返します", {"OK"}, visit()->guard([this, entry](int) {
    app_.sceneFlow.changeScene(scenes::screen, {0, {{"id", stage_}, {"ss_id", entry}, {"epilogue", false}}});
  }));
  app_.sound.changeLoop(app_.sound.entry("album"));
}

}  // namespace game
