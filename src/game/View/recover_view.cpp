/*
 * Builds the popup that offers one to five candies out of the reserve and reports taps without
 * changing any count itself. show() reads both counts once from the player info, so the popup does
 * not follow later changes while it stays open. The listeners and the opening animation are kept
 * in held_, which hide() hands to closeOverlay with the groups.
 */
#include "View/recover_view.hpp"

#include <string>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {
// Places on the popup picture (560 × 600), from its top-left corner.
constexpr float kReadyX = 375, kReadyY = 215;      // the band of the ready candies
constexpr float kReserveRight = 460, kReserveY = 300;  // the reserve's box, left of "個"
// The offset counts from button 3: button 1 sits 2 × 101.33 = 202.66 left of the middle and button
// 5 as far to the right.
constexpr float kCandyY = 485, kCandyStep = 101.33f;   // the row of the five candy buttons
constexpr float kClose = 100;                          // the close area in the top right corner
}  // namespace

void recover_view::show(platform::Group& parent) {
  if (group_) return;
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  group_ = display.newGroup(&parent);
  backdrop_ = newShade(app_, group_.get(), held_);

  panel_ = display.newGroup(group_.get());
  auto bg = newImage(app_, panel_.get(), app_.config.ImgDir + "play/recover/bg.png");
  bg->x = W / 2;
  bg->y = H / 2;
  const float left = W / 2 - bg->width() / 2, top = H / 2 - bg->height() / 2;
  tappable(newHitArea(app_, panel_.get(), left + bg->width() - kClose, top, kClose, kClose, "close"), "close");

  // A negative ready count would make no sense as a number of icons, so it is raised to 0 below.
  const double ready = app_.playerInfo.num("ticket"), reserve = app_.playerInfo.num("sub_ticket");
  ready_ = std::make_unique<IconRow>(app_, panel_.get(), app_.config.ImgDir + "play/item.png",
                                     static_cast<int>(std::max(0.0, ready)));
  ready_->group()->x = left + kReadyX;
  ready_->group()->y = top + kReadyY;
  reserve_ = std::make_unique<Digits>(app_, panel_.get(), std::to_string(static_cast<long long>(reserve)),
                                      app_.config.ImgDir + "number");
  reserve_->group()->xScale = reserve_->group()->yScale = 0.9f;
  // Half the scaled width is taken off so the right edge stays at 460 for any number of digits:
  // 100 wide scales to 90, giving left + 415.
  reserve_->group()->x = left + kReserveRight - reserve_->group()->width() * 0.9f / 2;
  reserve_->group()->y = top + kReserveY;
  for (int n = 1; n <= 5; ++n) {
    auto candy = newImage(app_, panel_.get(), app_.config.ImgDir + "play/recover/" + std::to_string(n) + ".png");
    candy->x = W / 2 + static_cast<float>(n - 3) * kCandyStep;
    candy->y = top + kCandyY;
    candy->isVisible = reserve >= n;
    tappable(candy, "recover", n);
  }
  held_ += openFromThin(app_.rt, panel_, 200);
}

void recover_view::tappable(const platform::ObjectPtr& obj, const char* value, const json& params) {
  obj->value = value;
  obj->params = params;
  // The listener keeps the bare `value` pointer, so callers must pass a string that outlives it,
  // such as a literal.
  held_ += obj->addTapListener([this, value, params](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    dispatchEvent({kTapEvent, {{"value", value}, {"params", params}}});
    return true;
  });
}

void recover_view::hide(bool animate) {
  if (!group_) return;
  closeOverlay(app_.rt, held_, group_, backdrop_, panel_, animate);
  reserve_.reset();
  ready_.reset();
}

}  // namespace game
