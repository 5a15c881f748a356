/*
 * Runs one visit to a single still. On entry it subscribes to the view and the model before it
 * builds the view and asks for the still, so an answer finds its listener in place. Taps arrive as
 * a text value and lead to a scene change, a save or a share; other values do nothing.
 */
#include "Controller/still.hpp"

#include "App.hpp"
#include "Controller/album.hpp"

namespace game {

still::still(App& app) : Scene(app, scenes::still), view_(app) {}

void still::enter(Visit& v, const json& params) {
  v.listen(view_, [this](const Event& e) {
    if (e.name == still_view::kTapEvent) tapped(e.text("value"));
  });
  v.listen(app_.still_model, [this](const Event& e) {
    if (e.name == still_model::kGetFinishEvent) view_.update(e["data"]);
  });
  view_.create(v.view);
  const json id = params.is_object() ? params.value("id", json()) : json();
  // The test is for a number being there, so an id of 0 is still asked for.
  if (toNumber(id)) app_.still_model.get(id);
  else dprint(app_.print, "still: no still id in", params.dump());
  showBottomPlacement(app_, v, "still");
}

void still::leave() {
  view_.destroy();
  app_.director.pageAds();
}

void still::tapped(const std::string& value) {
  if (value == "close") app_.sceneFlow.changeScene(scenes::album, {0, {{"type", "still"}}});
  else if (value == "save") save();
  else if (value == "twitter" || value == "line") shareStill(value);
}

void still::shareStill(const std::string& service) {
  // Sharing a still grants nothing.
  share::Option option = app_.share.option("still");
  if (service == "twitter") app_.share.twitter(std::move(option));
  else app_.share.line(std::move(option));
}

void still::save() {
  // Two saves within one second write the same name; the later one replaces the earlier.
  const std::string name = "Picture-" + std::to_string(app_.rt.now()) + ".jpg";
  const auto file = app_.rt.files.dir(platform::Base::Temporary) / name;
  const bool captured = view_.capture(file);
  if (!captured) dprint(app_.print, "still: could not capture", name);
  // Not tied to the scene: a save begun just before leaving still reaches the pictures folder.
  app_.rt.timers
      .performWithDelay(kSaveDelayMs,
                        [&rt = app_.rt, file, captured](const platform::Timers::Fired&) {
                          // The callback holds the path and the capture result by value and not
                          // the scene, which may have been left by then. A failed capture skips
                          // the copy and ends in the failure alert.
                          const bool saved = captured && rt.saveToPictures(file);
                          rt.native.showAlert("", saved ? "スチルを保存しました" : "スチルを保存できませんでした", {"OK"});
                        })
      .release();
}

}  // namespace game
