/*
 * Lays a row of tabs along the bottom edge of the screen, turns taps on them into events and
 * carries out a tab's action on request. show() places the bar picture, then the hit areas, then
 * one mark per tab. A tap is stored in the shared module before it is dispatched, which is how the
 * next bar knows what to mark. go() is not called by the tap itself; that is left to whoever hears
 * the event.
 */
#include "View/footer.hpp"

#include "App.hpp"
#include "Controller/shop.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

struct Tab {
  const char* value;
  float left, width;  // fractions of the screen width, and a few units of adjustment
  float leftAdjust, widthAdjust;
  const char* picture;
  float dx;  // the mark's centre from the hit area's centre (it sits 10 below it)
};

// The adjustments move the border between the first two tabs without a gap: at W = 640 home spans
// 0 to 131, charge 131 to 256, and story starts at 256.
constexpr Tab kTabs[] = {
    {"home", 0, 0.2f, 0, 3, "Images/play/pushed/home.png", 5},
    {"charge", 0.2f, 0.2f, 3, -3, "Images/play/pushed/charge.png", 0},
    {"story", 0.4f, 0.2f, 0, 0, "Images/play/pushed/album.png", 0},
    {"shop", 0.6f, 0.2f, 0, 0, "Images/play/pushed/shop.png", 0},
    {"ads", 0.8f, 0.2f, 0, 0, "Images/play/pushed/play.png", -5},
};

}  // namespace

std::shared_ptr<platform::Group> footer::Instance::show(platform::Group& parent) {
  // A repeated show() replaces the old bar instead of stacking a second one.
  hide();
  App& app = module_.app_;
  const float W = app.config.W, H = app.config.H;
  group_ = app.rt.display.newGroup(&parent);
  auto bar = newImage(app, group_.get(), "Images/play/footer.png");
  const float height = bar->height();
  bar->x = W / 2;
  bar->y = H - height / 2;
  const float top = H - height;
  for (const Tab& t : kTabs) {
    const float left = t.left * W + t.leftAdjust, width = t.width * W + t.widthAdjust;
    auto area = newHitArea(app, group_.get(), left, top, width, height, t.value);
    held_ += area->addTapListener([this, value = std::string(t.value)](const platform::TapEvent&) {
      module_.app_.sound.play(module_.app_.sound.entry("push"));
      // Remember first, dispatch last: a listener that builds another bar in response then finds
      // the new tab already remembered.
      show_btn(value);
      module_.dispatchEvent({kTapEvent, {{"value", value}}});
      return true;
    });
  }
  for (const Tab& t : kTabs) {
    const float left = t.left * W + t.leftAdjust, width = t.width * W + t.widthAdjust;
    auto mark = newImage(app, group_.get(), t.picture);
    mark->x = left + width / 2 + t.dx;
    mark->y = top + height / 2 + 10;
    // Every tab gets a mark, transparent unless remembered, so later changes only touch alpha.
    mark->alpha = module_.remembered == t.value ? 255 : 0;
    pressed_[t.value] = mark;
  }
  return group_;
}

void footer::Instance::hide() {
  // The listeners capture this instance, so they are cut before anything else; the destructor
  // relies on that too.
  held_.clear();
  if (group_) group_->removeSelf();
  group_.reset();
  pressed_.clear();
}

void footer::Instance::show_btn(const std::string& value) {
  module_.remembered = value;
  for (auto& [tab, mark] : pressed_)
    if (tab != value) mark->alpha = 0;
  // Tapping story on the home bar darkens home and leaves story unlit until the next bar is shown.
  // Shop and ads do not change the scene in go(), so their marks light here. The count() check
  // keeps operator[] from adding a null mark when no bar is shown.
  if ((value == "shop" || value == "ads") && pressed_.count(value)) pressed_[value]->alpha = 255;
}

void footer::go(const std::string& value, const std::string& here) {
  static const std::map<std::string, std::string> kScenes = {
      {"home", scenes::play}, {"charge", scenes::charge}, {"story", scenes::album}};
  // These two have no scene, so they are handled before the lookup; any other unknown value is
  // ignored.
  if (value == "ads") return app_.rt.openURL(app_.config.urlBase + "store.php");
  if (value == "shop") return openShop(app_);
  const auto scene = kScenes.find(value);
  if (scene == kScenes.end()) return;
  if (scene->second != here) app_.sceneFlow.changeScene(scene->second);
}

bool footer::Instance::marked(const std::string& value) const {
  const auto it = pressed_.find(value);
  return it != pressed_.end() && it->second->alpha > 0;
}

}  // namespace game
