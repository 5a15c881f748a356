#include "View/response_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

void response_view::show(platform::Group& parent, int grade) {
  if (group_) return;
  if (grade < 1 || grade > 3) grade = 1;
  group_ = app_.rt.display.newGroup(&parent);
  auto backdrop = newBackdrop(app_, group_.get(), 0, 0, 0, 0);
  platform::Tween in;
  in.alpha = 230.f;
  in.time = 200;
  app_.rt.transitions.to(backdrop, in);
  auto card = app_.rt.display.newGroup(group_.get());
  auto pic = newImage(app_, card.get(), app_.config.ImgDir + "story/response/" + std::to_string(grade) + ".png");
  pic->x = app_.config.W / 2;
  pic->y = app_.config.H / 2;
  const float bottom = pic->y + pic->height() / 2;
  auto area = newHitArea(app_, card.get(), app_.config.W / 2 - 190, bottom - 130 - 50, 380, 100, "close");
  area->addTapListener([this](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    dispatchEvent({"response_view-tapEventListener", {{"value", "close"}}});
    return true;
  });
  openFromThin(app_.rt, card, 200, platform::easing::linear, false);
}

void response_view::hide(bool animate) {
  if (!group_) return;
  auto g = group_;
  group_.reset();
  if (!animate || g->removed()) {
    g->removeSelf();
    return;
  }
  closeToThin(app_.rt, g, [g] { g->removeSelf(); });
}

}  // namespace game
