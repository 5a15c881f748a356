/*
 * Drives scenes through their life by firing phase events on them and by making, hiding and
 * removing their display groups. A scene change closes the overlay, says goodbye to the old scene,
 * switches the current name, then builds and shows the new one. An instant change does all this in
 * one call, while a fade leaves the old scene's DidHide and the new one's DidShow to the tween's
 * completion. Both paths look scenes up by name, and an unknown name throws.
 */
#include "Scenes.hpp"

#include <stdexcept>

#include "Transitions.hpp"

namespace platform {

SceneLibrary::SceneLibrary(Display& display, Transitions& transitions)
    : display_(display), transitions_(transitions) {}

void SceneLibrary::registerScene(const std::string& name, std::shared_ptr<Scene> scene) {
  scene->name_ = name;
  scenes_[name] = std::move(scene);
}

Scene* SceneLibrary::find(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) throw std::logic_error("no scene named " + name);
  return it->second.get();
}

void SceneLibrary::create(Scene& s) {
  if (s.view_) {
    s.view_->toFront();
    s.view_->isVisible = true;
    // A view that is reused may have been left part-way through a fade, so full opacity is
    // restored; Created is not fired again.
    s.view_->alpha = 255;
    return;
  }
  s.view_ = display_.newGroup();
  s.fire({ScenePhase::Created, nullptr, {}});
}

void SceneLibrary::purge(Scene& s) {
  if (!s.view_) return;
  s.fire({ScenePhase::Destroyed, nullptr, {}});
  // Tested again because the Destroyed handler runs first and may itself have led to the view
  // going.
  if (s.view_) s.view_->removeSelf();
  s.view_.reset();
}

void SceneLibrary::hide(Scene& s) {
  s.fire({ScenePhase::WillHide, nullptr, {}});
  if (s.view_) s.view_->isVisible = false;
  s.fire({ScenePhase::DidHide, nullptr, {}});
}

void SceneLibrary::gotoScene(const std::string& name, const SceneOptions& options, bool purgeHidden) {
  Scene* next = find(name);
  // Runs while `current_` still names the old scene, so that scene receives OverlayEnded.
  if (!overlay_.empty()) hideOverlay();
  Scene* old = current_.empty() ? nullptr : find(current_);
  if (old && options.time <= 0) {
    hide(*old);
    if (purgeHidden) purge(*old);
  } else if (old) {
    old->fire({ScenePhase::WillHide, nullptr, {}});
  }
  previous_ = current_;
  current_ = name;
  currentParams_ = options.params;
  create(*next);
  next->fire({ScenePhase::WillShow, options.params, {}});
  if (options.time <= 0 || !next->view_) {
    next->fire({ScenePhase::DidShow, options.params, {}});
    return;
  }
  // Fade the new scene in over the old one, then let the old one go.
  Tween fade;
  fade.alpha = 255.f;
  fade.time = options.time;
  const std::string oldName = old && old != next ? old->name_ : std::string();
  fade.onComplete = [this, name, oldName, purgeHidden, params = options.params](DisplayObject&) {
    // By the time the fade ends another change may have made the old scene current again; it must
    // then stay visible.
    if (!oldName.empty() && oldName != current_) {
      Scene* o = find(oldName);
      if (o->view_) o->view_->isVisible = false;
      o->fire({ScenePhase::DidHide, nullptr, {}});
      if (purgeHidden) purge(*o);
    }
    if (name == current_) find(name)->fire({ScenePhase::DidShow, params, {}});
  };
  next->view_->alpha = 0;
  std::erase_if(fades_, [](const Connection& c) { return !c.connected(); });
  fades_.push_back(transitions_.to(next->view_, std::move(fade)));
}

void SceneLibrary::showOverlay(const std::string& name, const SceneOptions& options) {
  Scene* s = find(name);
  if (!overlay_.empty()) hideOverlay();
  overlay_ = name;
  create(*s);
  s->fire({ScenePhase::WillShow, options.params, {}});
  s->fire({ScenePhase::DidShow, options.params, {}});
  if (!current_.empty()) find(current_)->fire({ScenePhase::OverlayBegan, options.params, name});
}

void SceneLibrary::hideOverlay() {
  if (overlay_.empty()) return;
  Scene* s = find(overlay_);
  const std::string name = overlay_;
  overlay_.clear();
  hide(*s);
  purge(*s);
  if (!current_.empty()) find(current_)->fire({ScenePhase::OverlayEnded, nullptr, name});
}

void SceneLibrary::purgeAll() {
  for (auto& [name, s] : scenes_)
    if (name != current_ && name != overlay_) purge(*s);
}

void SceneLibrary::reloadScene() {
  if (current_.empty()) return;
  // Time 0 and the default purge destroy the view before create() builds it anew.
  gotoScene(current_, {0, currentParams_});
}

}  // namespace platform
