#include "Module/roulette/roulette.hpp"

#include <filesystem>
#include <system_error>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {
constexpr float kFilterAlpha = 0.8f * 255;
constexpr double kFilterMs = 200, kOpenMs = 500;
constexpr float kWheelRise = 10;       // the wheel's centre above the popup's
constexpr float kStartAbove = 200;     // the start area's centre above the screen's bottom
constexpr float kBackInset = 40;       // the close area's centre in from the popup's corner
constexpr float kStartW = 300, kStartH = 100, kBackSide = 100;
}  // namespace

std::unique_ptr<roulette::wheel> roulette::new_() { return std::make_unique<wheel>(app_, *this); }

std::shared_ptr<platform::Group> roulette::wheel::show(platform::Group& parent) {
  auto& physics = app_.rt.physics;
  physics.start();
  physics.setGravity(0, 0);
  root_ = app_.rt.display.newGroup(&parent);
  build(*root_);
  held_ += openFromThin(app_.rt, group_, kOpenMs, platform::easing::outExpo, true, [this] {
    // A body only once the popup stands at full size: made while it grows, its box would be
    // flattened and the body would hold the wheel where the growing group had it.
    platform::BodyOptions body;
    body.bounce = 1;
    app_.rt.physics.addBody(wheel_, platform::BodyType::Dynamic, body);
    open_ = true;
    module_.dispatchEvent({kCreateFinishEvent});
  });
  return root_;
}

void roulette::wheel::build(platform::Group& root) {
  const float W = app_.config.W, H = app_.config.H;
  auto& display = app_.rt.display;
  const std::string images = kImages;

  // The tap game as it was left, or a plain screen when its snapshot is missing.
  const auto snapshot = app_.rt.files.resolve(platform::Base::Temporary, kSnapshot);
  std::error_code ec;
  if (snapshot && std::filesystem::exists(*snapshot, ec)) {
    // Taken at the screen's size; scaled to it whatever the picture's resolution.
    auto picture = display.newImage(&root, *snapshot);
    if (picture->width() > 0 && picture->height() > 0) {
      picture->xScale = W / picture->width();
      picture->yScale = H / picture->height();
    }
    picture->x = W / 2;
    picture->y = H / 2;
  } else {
    display.newRect(&root, 0, 0, W, H);
  }

  filter_ = newBackdrop(app_, &root, 0, 0, 0, 0);
  platform::Tween dim;
  dim.alpha = kFilterAlpha;
  dim.time = kFilterMs;
  dim.easing = platform::easing::outBack;
  held_ += app_.rt.transitions.to(filter_, dim);

  group_ = display.newGroup(&root);
  auto popup = newImage(app_, group_.get(), images + "popup.png");
  popup->x = W / 2;
  popup->y = H / 2;
  wheel_ = std::static_pointer_cast<platform::Image>(newImage(app_, group_.get(), images + "wheel.png"));
  wheel_->x = W / 2;
  wheel_->y = H / 2 - kWheelRise;
  auto pointer = newImage(app_, group_.get(), images + "pointer.png");
  pointer->x = wheel_->x;
  pointer->y = wheel_->y - wheel_->height() / 2;

  playArea_ = newHitArea(app_, group_.get(), W / 2 - kStartW / 2, H - kStartAbove - kStartH / 2, kStartW, kStartH, "play");
  control(playArea_, "play");
  stop_ = std::static_pointer_cast<platform::Image>(newImage(app_, group_.get(), images + "stop.png"));
  stop_->x = W / 2;
  stop_->y = H - kStartAbove;
  stop_->value = "stop";
  stop_->isVisible = false;
  control(stop_, "stop");
  const float right = popup->x + popup->width() / 2, top = popup->y - popup->height() / 2;
  control(newHitArea(app_, group_.get(), right - kBackInset - kBackSide / 2, top + kBackInset - kBackSide / 2, kBackSide,
                     kBackSide, "back"),
          "back");
}

void roulette::wheel::control(const platform::ObjectPtr& obj, const char* value) {
  held_ += obj->addTapListener([this, v = std::string(value)](const platform::TapEvent&) {
    if (!open_) return true;  // still opening
    app_.sound.play(app_.sound.entry("push"));
    module_.dispatchEvent({kTapEvent, {{"value", v}}});
    return true;
  });
}

bool roulette::wheel::play() {
  if (is_playing || !is_stoping || !open_) return false;
  is_playing = true;
  app_.rt.physics.applyTorque(*wheel_, kSpinTorque);
  showing(true);
  return true;
}

bool roulette::wheel::stop() {
  if (!is_playing || !is_stoping) return false;
  is_stoping = false;
  held_ += app_.rt.timers.performWithDelay(static_cast<double>(wait()), [this](const platform::Timers::Fired&) { slow(); });
  return true;
}

void roulette::wheel::slow() {
  app_.rt.physics.applyTorque(*wheel_, kSlowTorque);
  const auto d = static_cast<double>(wait());
  // The loop falls silent as the wheel comes to rest.
  app_.sound.stop_roulette(d);
  held_ += app_.rt.timers.performWithDelay(d, [this](const platform::Timers::Fired&) { rest(); });
}

void roulette::wheel::rest() {
  app_.rt.physics.applyTorque(*wheel_, kRestTorque);
  is_playing = false;
  is_stoping = true;
  showing(false);
  app_.roulette_model.get(wheel_->rotation);
}

void roulette::wheel::showing(bool turning) {
  playArea_->isVisible = !turning;
  stop_->isVisible = turning;
  app_.rt.markDirty();
}

long long roulette::wheel::wait() { return app_.rt.random.range(kShortestWaitMs, kLongestWaitMs); }

void roulette::wheel::remove() {
  if (!root_) return;
  held_.clear();
  app_.rt.physics.stop();
  open_ = false;
  // The closing runs on by itself and touches only the roulette's own objects.
  dismiss(app_.rt, root_, filter_, group_, true);
  root_.reset();
  group_.reset();
  filter_.reset();
}

}  // namespace game
