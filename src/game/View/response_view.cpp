/*
 * Shows one of three reaction pictures over a shade and sends a "close" event when its tap area is
 * hit. The tap does not close the view; whoever listens has to call hide().
 */
#include "View/response_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

void response_view::show(platform::Group& parent, int grade) {
  if (group_) return;
  // Only grades 1 to 3 are used as picture names; 0 or 4 shows picture 1.
  if (grade < 1 || grade > 3) grade = 1;
  group_ = app_.rt.display.newGroup(&parent);
  backdrop_ = newShade(app_, group_.get(), held_);
  card_ = app_.rt.display.newGroup(group_.get());
  auto* card = card_.get();
  auto pic = newImage(app_, card, app_.config.ImgDir + "story/response/" + std::to_string(grade) + ".png");
  pic->x = app_.config.W / 2;
  pic->y = app_.config.H / 2;
  const float bottom = pic->y + pic->height() / 2;
  // The area is centred 130 above the picture's bottom edge, from 180 to 80 above it.
  auto area = newHitArea(app_, card, app_.config.W / 2 - 190, bottom - 130 - 50, 380, 100, "close");
  held_ += area->addTapListener([this](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    dispatchEvent({kTapEvent, {{"value", "close"}}});
    return true;
  });
  held_ += openFromThin(app_.rt, card_, 200, platform::easing::linear, false);
}

void response_view::hide(bool animate) {
  closeOverlay(app_.rt, held_, group_, backdrop_, card_, animate);
}

}  // namespace game
