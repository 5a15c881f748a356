/*
 * Routes scene changes and overlays through one place, so that ads, analytics, the trace and the
 * side covers stay in step with what is shown. A change first clears the ads, the old scenes and
 * the old covers, then goes to the new scene and lays fresh covers. An overlay is only logged,
 * traced and shown, leaving the rest as it is.
 */
#include "Module/sceneFlow.hpp"

#include "Plugin/ads.hpp"
#include "Plugin/analytics.hpp"
#include "main_config.hpp"
#include "platform/Runtime.hpp"

namespace game {

sceneFlow::sceneFlow(platform::Runtime& rt, const Config& config, ads& adsModule, analytics& analyticsModule)
    : rt_(rt), config_(config), ads_(adsModule), analytics_(analyticsModule) {}

std::shared_ptr<platform::Scene> sceneFlow::makeScene(const std::string& name) {
  auto scene = std::make_shared<platform::Scene>();
  // Registered before it is returned; handlers attached afterwards reach the same shared object.
  rt_.scenes.registerScene(name, scene);
  return scene;
}

void sceneFlow::purgeScenes() {
  // Walks a copy of the map, so a removal that edits `showing_ads` cannot upset the loop.
  for (auto showing = ads_.showing_ads; auto& [placement, option] : showing) ads_.remove(placement, option);
  ads_.destroy();
  rt_.scenes.purgeAll();
  if (left_cover_) left_cover_->removeSelf();
  if (right_cover_) right_cover_->removeSelf();
  left_cover_.reset();
  right_cover_.reset();
}

void sceneFlow::changeScene(const std::string& name, const SceneChange& options) {
  purgeScenes();
  analytics_.logEvent(name);
  rt_.trace.line("scene " + name + " time=" + std::to_string(static_cast<long long>(options.time)));
  rt_.scenes.gotoScene(name, {options.time, options.params});
  const float W = config_.W, H = config_.H;
  // With W = 640 the left cover spans -320 to 0 and the right one 640 to 960.
  left_cover_ = rt_.display.newRect(nullptr, -W / 2, 0, W / 2, H);
  left_cover_->setFillColor(0, 0, 0);
  right_cover_ = rt_.display.newRect(nullptr, W, 0, W / 2, H);
  right_cover_->setFillColor(0, 0, 0);
}

void sceneFlow::openOverlay(const std::string& name, const SceneChange& options) {
  analytics_.logEvent(name);
  rt_.trace.line("overlay " + name);
  rt_.scenes.showOverlay(name, {options.time, options.params});
}

void sceneFlow::closeOverlay() {
  if (rt_.scenes.overlayName().empty()) return;
  rt_.trace.line("overlay-close " + rt_.scenes.overlayName());
  rt_.scenes.hideOverlay();
}

const std::string& sceneFlow::previousSceneName() const { return rt_.scenes.previousName(); }
const std::string& sceneFlow::currentSceneName() const { return rt_.scenes.currentName(); }
void sceneFlow::reloadCurrent() { rt_.scenes.reloadScene(); }

}  // namespace game
