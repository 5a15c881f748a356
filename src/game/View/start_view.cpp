#include "View/start_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

void start_view::create(platform::Group& parent) {
  auto& display = app_.rt.display;
  group_ = display.newGroup(&parent);
  const long long still = app_.rt.random.range(1, 9);
  newImage(app_, group_.get(), app_.config.ImgDir + "still/" + std::to_string(still) + "/1.jpg");
  auto veil = display.newRect(group_.get(), 0, 0, app_.config.W, app_.config.H);
  veil->setFillColor(255, 255, 255, 150);
  veil->blocksTouches = true;
}

void start_view::destroy() {
  if (!group_) return;
  auto group = std::move(group_);
  group_.reset();
  // The modal fades with the picture: the purge that follows a change of scene may take the
  // picture away before its fade ends.
  app_.lib.hideModal();
  platform::Tween fade;
  fade.alpha = 0.f;
  fade.time = 200;
  fade.onComplete = [](platform::DisplayObject& obj) { obj.removeSelf(); };
  // The fade ends with the picture, which it removes.
  app_.rt.transitions.to(group, std::move(fade)).release();
}

}  // namespace game
