/*
 * Ties the scene library's show and hide phases to one Visit per showing. Showing creates the
 * visit and runs `enter`; hiding runs `leave` and then destroys the visit, which undoes what was
 * registered on it.
 */
#include "Controller/scene_base.hpp"

#include <utility>

#include "App.hpp"

namespace game {

Visit::Visit(App& app, std::shared_ptr<platform::Group> v, json p)
    : group_(std::move(v)), view(*group_), params(std::move(p)), app_(app) {}

Visit::~Visit() {
  // First, so guarded callbacks are already dead while the rest is taken down.
  alive_.reset();
  for (auto it = atEnd_.rbegin(); it != atEnd_.rend(); ++it) (*it)();
  held_.clear();
  for (const std::string& placement : ads_)
    if (app_.ads.showing_ads.count(placement)) app_.ads.remove(placement);
}

void Visit::after(double ms, std::function<void()> fn) {
  held_.add(app_.rt.timers.performWithDelay(ms, [fn = std::move(fn)](const platform::Timers::Fired&) { fn(); }));
}

void Visit::onFrame(std::function<void(double)> fn) { held_.add(app_.rt.addFrameListener(std::move(fn))); }

void Visit::onSystem(std::function<void(platform::SystemEvent)> fn) {
  held_.add(app_.rt.addSystemListener(std::move(fn)));
}

void Visit::onKey(std::function<bool(const std::string&)> fn) { held_.add(app_.rt.addKeyListener(std::move(fn))); }

void Visit::onWheel(std::function<bool(float)> fn) { held_.add(app_.rt.addWheelListener(std::move(fn))); }

void Visit::showAd(const std::string& placement, const json& option) {
  app_.ads.show(placement, option);
  ads_.push_back(placement);
}

Scene::Scene(App& app, const char* name) : app_(app), name_(name), scene_(app.sceneFlow.makeScene(name)) {
  scene_->on(platform::ScenePhase::WillShow, [this](platform::Scene& s, const platform::SceneEvent& e) {
    // The old visit must be gone before the new one starts, or its cleanup could remove a
    // placement the new one shows.
    visit_.reset();
    visit_ = std::make_unique<Visit>(app_, s.viewGroup(), e.params);
    entering_ = true;
    enter(*visit_, visit_->params);
    entering_ = false;
    if (std::exchange(leftWhileEntering_, false)) end();
  });
  scene_->on(platform::ScenePhase::DidHide, [this](platform::Scene&, const platform::SceneEvent&) {
    if (!visit_) return;
    // Ending now would destroy the Visit that `enter` is still using.
    if (entering_) leftWhileEntering_ = true;
    else end();
  });
}

void Scene::end() {
  // Runs while `visit()` is still valid.
  leave();
  visit_.reset();
}

Scene::~Scene() {
  // The scene library may outlive this object: its phases no longer reach it.
  for (auto phase : {platform::ScenePhase::WillShow, platform::ScenePhase::DidHide}) scene_->off(phase);
}

}  // namespace game
