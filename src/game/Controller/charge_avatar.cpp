/*
 * Keeps a small figure walking about by chaining a tween and timers: activate starts a walk, its
 * end calls stop, and stop sets a pause that leads back to activate. The connections for frame
 * loop, timer and tween hold what is running, and the callbacks capture a bare `this`, so halt
 * drops the three before the object or its group goes. The steps of the cycle check onScreen
 * before they touch the group, with walkTo relying on its callers for that.
 */
#include "Controller/charge_avatar.hpp"

#include <cmath>

#include "App.hpp"
#include "Module/display.hpp"
#include "Module/fatal.hpp"

namespace game {

charge_avatar::~charge_avatar() { halt(); }

void charge_avatar::halt() {
  loop_.disconnect();
  pending_.disconnect();
  move_.disconnect();
}

std::shared_ptr<platform::Group> charge_avatar::create(platform::Group& parent) {
  destroy();
  const float W = app_.config.W, H = app_.config.H;
  group_ = app_.rt.display.newGroup(&parent);
  group_->x = W / 2;
  group_->y = H / 2;
  const std::string folder = app_.config.ImgDir + "charge/player/" +
                             std::to_string(app_.config.chargeAvatarSrc(app_.playerInfo.num("storyPhase", 1))) + "/";
  // Standing, idling, and the walking frame twice (the walking loop swaps the two).
  const char* names[] = {"1.png", "2.png", "3.png", "3.png"};
  for (int i = 0; i < 4; ++i) {
    auto& picture = frames_[i];
    picture = newImage(app_, group_.get(), folder + names[i]);
    picture->setReferencePoint(platform::ReferencePoint::BottomCenter);
    picture->x = 0;
    picture->y = 0;
    picture->isVisible = i == 0;
  }
  activate();
  return group_;
}

void charge_avatar::activate(std::optional<Point> to) {
  if (!onScreen()) return;
  // After create or stop, frame 1 already shows during this delay, so the loop opens with frame 2.
  // The walk below does not wait for it.
  pending_ = app_.rt.timers.performWithDelay(kIdleMs, [this](const platform::Timers::Fired&) {
    loop_ = frameLoop(app_.rt, frames_[1], frames_[0], kIdleMs);
  });
  cancel();
  move(to);
}

void charge_avatar::deactivate() {
  loop_.disconnect();
  pending_.disconnect();
  if (!onScreen()) return;
  for (int i = 0; i < 4; ++i) frames_[i]->isVisible = i == 0;
}

void charge_avatar::move(std::optional<Point> to, std::optional<double> ms, Done done) {
  if (!onScreen()) return;
  auto& random = app_.rt.random;
  const float W = app_.config.W, H = app_.config.H;
  // Each coordinate falls back by itself: a point with only x gives a walk to that x at a random
  // height, for instance between 250 and 680 when H is 960.
  const Point given = to.value_or(Point{});
  const float x = given.x ? *given.x : static_cast<float>(random.range(50, static_cast<long long>(W - 50)));
  const float y = given.y ? *given.y : static_cast<float>(random.range(250, static_cast<long long>(H - 280)));
  walkTo(x, y, ms, std::move(done));
}

void charge_avatar::move_to_target(const Point& to, std::optional<double> ms, Done done) {
  if (!to.x) fatal("Fatal Error : not found x");
  if (!to.y) fatal("Fatal Error : not found y");
  cancel();
  if (!onScreen()) return;
  pending_.disconnect();
  loop_ = frameLoop(app_.rt, frames_[2], frames_[3], kWalkMs);
  frames_[0]->isVisible = frames_[1]->isVisible = false;
  walkTo(*to.x, *to.y, ms, std::move(done));
}

void charge_avatar::walkTo(float x, float y, std::optional<double> ms, Done done) {
  // The frames face left; mirrored, the figure faces right.
  group_->xScale = x >= group_->x ? -1 : 1;
  const double distance = std::hypot(x - group_->x, y - group_->y);
  platform::Tween walk;
  walk.x = x;
  walk.y = y;
  // A walk of 300 across and 400 down is 500 units, so 5000 ms at kSpeed; a given `ms` replaces
  // this whatever the distance.
  walk.time = ms.value_or(distance / kSpeed * 1000);
  walk.onComplete = [this, done = std::move(done)](platform::DisplayObject&) {
    if (done) done();
    stop();
  };
  move_ = app_.rt.transitions.to(group_, walk);
}

void charge_avatar::stop() {
  if (!onScreen()) return;
  // deactivate comes first because it disconnects pending_, which would drop the pause timer set
  // below.
  deactivate();
  const double pause = static_cast<double>(app_.rt.random.range(1, 1000));
  pending_ = app_.rt.timers.performWithDelay(pause, [this](const platform::Timers::Fired&) { activate(); });
}

void charge_avatar::cancel() { move_.disconnect(); }

void charge_avatar::destroy() {
  halt();
  if (group_) group_->removeSelf();
  group_.reset();
  for (auto& picture : frames_) picture.reset();
}

}  // namespace game
