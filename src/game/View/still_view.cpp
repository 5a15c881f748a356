/*
 * Shows one still as two alternating pictures above a bar of four tap areas. `create` must run
 * before `update`, which adds the pictures and the timer that swaps them and does nothing without
 * a screen. Taps and turns share one set of connections, which `destroy` clears before it drops
 * the pictures, because the timer uses them without a null test. `capture` borrows the first
 * picture for a moment and restores its state.
 */
#include "View/still_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr float kShownWidth = 620;
constexpr float kAboveTop = 90;  // the pictures' top edge lies this far above the screen's top
constexpr double kFadeMs = 200;
constexpr const char* kBarValues[] = {"close", "save", "twitter", "line"};

}  // namespace

still_view::still_view(App& app) : app_(app) {}

void still_view::create(platform::Group& parent) {
  destroy();
  const float W = app_.config.W, H = app_.config.H;
  group_ = app_.rt.display.newGroup(&parent);
  newBackdrop(app_, group_.get(), 0x1E, 0x25, 0x46, 255);
  still_ = app_.rt.display.newGroup(group_.get());
  auto bar = newImage(app_, group_.get(), "Images/still/bar.png");
  bar->x = W / 2;
  bar->y = H - bar->height() / 2;
  bar->blocksTouches = true;
  const float top = H - bar->height(), quarter = W / 4;
  float left = 0;
  for (const char* value : kBarValues) {
    auto area = newHitArea(app_, group_.get(), left, top, quarter, bar->height(), value);
    held_ += area->addTapListener([this, v = std::string(value)](const platform::TapEvent&) {
      app_.sound.play(app_.sound.entry("push"));
      dispatchEvent({kTapEvent, {{"value", v}}});
      return true;
    });
    left += quarter;
  }
}

void still_view::update(const json& record) {
  if (!group_ || !record.is_object()) return;
  const auto id = toNumber(record.value("id", json()));
  if (!id) return;
  const std::string folder = "Images/still/" + std::to_string(id->get<long long>()) + "/";
  const float W = app_.config.W, scale = kShownWidth / W;
  auto place = [&](const std::string& path) {
    auto picture = newImage(app_, still_.get(), path);
    picture->xScale = picture->yScale = scale;
    picture->x = W / 2;
    // Cancels half the scaled height, so the top edge lies at -90 for a picture of any height.
    // With W = 640 the scale is 0.96875; a picture 1136 high shows 1100.5 high, with its centre at
    // 460.25.
    picture->y = -kAboveTop + picture->height() * scale / 2;
    return picture;
  };
  first_ = place(folder + "1.jpg");
  second_ = place(folder + "2.jpg");
  // The display has no masks: the background's colour outside the still's rounded shape is laid
  // over the pictures instead.
  auto corners = newImage(app_, still_.get(), "Images/still/corners.png");
  corners->x = first_->x;
  corners->y = first_->y;
  // Only the first is hidden, so the second shows until the first turn; after that the two flags
  // are kept opposite.
  first_->isVisible = false;
  held_ += app_.rt.timers.performWithDelay(
      kTurnMs,
      [this](const platform::Timers::Fired&) {
        first_->isVisible = !first_->isVisible;
        second_->isVisible = !first_->isVisible;
        app_.rt.markDirty();
      },
      0);
}

bool still_view::capture(const std::filesystem::path& file) {
  if (!first_) return false;
  auto& p = *first_;
  // The picture may be in its hidden turn and is scaled for the screen, so what the capture
  // changes is noted here and put back whether or not the writing succeeds.
  const bool visible = p.isVisible;
  const float alpha = p.alpha, xScale = p.xScale, yScale = p.yScale;
  p.isVisible = true;
  p.alpha = 255;
  p.xScale = p.yScale = 1;
  const bool written = app_.rt.capture(p, file);
  p.isVisible = visible;
  p.alpha = alpha;
  p.xScale = xScale;
  p.yScale = yScale;
  return written;
}

void still_view::destroy() {
  if (!group_) return;
  held_.clear();
  platform::Tween fade;
  fade.alpha = 0;
  fade.time = kFadeMs;
  fade.onComplete = [](platform::DisplayObject& g) { g.removeSelf(); };
  // The fade ends with the screen, which it removes; the view may build the next one meanwhile.
  app_.rt.transitions.to(group_, fade).release();
  // The view lets go at once while the transition still has the group, so `exists` is false during
  // the fade.
  group_.reset();
  still_.reset();
  first_.reset();
  second_.reset();
}

}  // namespace game
