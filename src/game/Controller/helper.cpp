/*
 * Plays a visit as a chain in which each leg starts the next: show builds the figure and calls
 * move, then come wait, leave and hide. leg_ holds the tween or timer of the current leg and loop_
 * the frame swapping. clear ends both before the group goes, since their callbacks use the
 * instance; hide adds the remove event, while the destructor only clears.
 */
#include "Controller/helper.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

// A frame of the walker, hidden, its bottom centre on the group's origin (the figure's feet).
platform::ObjectPtr frame(App& app, platform::Group& group, const char* name) {
  auto picture = newImage(app, &group, app.config.ImgDir + "charge/helper/" + name);
  picture->setReferencePoint(platform::ReferencePoint::BottomCenter);
  picture->x = 0;
  picture->y = 0;
  picture->isVisible = false;
  return picture;
}

}  // namespace

helper::Instance::~Instance() { clear(); }

std::shared_ptr<platform::Group> helper::Instance::show(platform::Group& layer) {
  if (group_) return nullptr;
  App& app = module_.app_;
  group_ = app.rt.display.newGroup(&layer);
  group_->x = app.config.W;
  group_->y = app.config.H - 300;
  group_->value = "helper";
  move1_ = frame(app, *group_, "move1.png");
  move2_ = frame(app, *group_, "move2.png");
  wait1_ = frame(app, *group_, "wait1.png");
  wait2_ = frame(app, *group_, "wait2.png");
  // Touches on the walker go no further (the icons below stay where they are).
  group_->blocksTouches = true;
  held_ += group_->addTapListener([this](const platform::TapEvent&) {
    App& app = module_.app_;
    app.sound.play(app.sound.entry("push"));
    module_.dispatchEvent({kTapEvent, {{"value", "helper"}}});
    return true;
  });
  move();
  return group_;
}

void helper::Instance::loop(const platform::ObjectPtr& first, const platform::ObjectPtr& second) {
  // The leg before may have stopped on either of its frames, so all four are hidden before the new
  // pair starts.
  for (const auto& picture : {move1_, move2_, wait1_, wait2_}) picture->isVisible = false;
  loop_ = frameLoop(module_.app_.rt, first, second, kFrameMs);
}

void helper::Instance::move() {
  if (!group_) return;
  loop(move1_, move2_);
  platform::Tween in;
  // With W at 640 the figure goes from 640 to 320 in 4000 ms, 80 units a second; leave covers the
  // same way back at the same pace.
  in.x = module_.app_.config.W / 2;
  in.time = kMoveMs;
  in.onComplete = [this](platform::DisplayObject&) { wait(); };
  leg_ = module_.app_.rt.transitions.to(group_, in);
}

void helper::Instance::wait() {
  if (!group_) return;
  loop(wait1_, wait2_);
  leg_ = module_.app_.rt.timers.performWithDelay(kWaitMs, [this](const platform::Timers::Fired&) { leave(); });
}

void helper::Instance::leave() {
  if (!group_) return;
  group_->xScale = -1;  // it faces the way it goes
  loop(move1_, move2_);
  platform::Tween out;
  out.x = module_.app_.config.W;
  out.time = kMoveMs;
  out.onComplete = [this](platform::DisplayObject&) { hide(); };
  leg_ = module_.app_.rt.transitions.to(group_, out);
}

void helper::Instance::hide() {
  if (!group_) return;
  // The figure is cleared before the event goes out, so a listener finds shown() false and may
  // call show again.
  clear();
  module_.dispatchEvent({kRemoveEvent});
}

void helper::Instance::clear() {
  held_.clear();
  loop_.disconnect();
  leg_.disconnect();
  if (group_) group_->removeSelf();
  group_.reset();
  move1_ = move2_ = wait1_ = wait2_ = nullptr;
}

}  // namespace game
