#pragma once
// The scene-flow wrapper: every change of scene goes through it. A change removes every ad
// placement, purges all scenes, logs an analytics event, and lays black covers over the
// sides beyond the content width.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Display.hpp"
#include "platform/Scenes.hpp"

namespace platform {
class Runtime;
}

namespace game {

using json = nlohmann::json;
class ads;
class analytics;
struct Config;

struct SceneChange {
  double time = 0;  // ms; 0 is an instant change
  json params;
};

class sceneFlow {
 public:
  sceneFlow(platform::Runtime& rt, const Config& config, ads& adsModule, analytics& analyticsModule);

  // A new scene object; the caller attaches its lifecycle handlers and registers it by name.
  std::shared_ptr<platform::Scene> makeScene(const std::string& name);
  void changeScene(const std::string& name, const SceneChange& options = {});
  void openOverlay(const std::string& name, const SceneChange& options = {});
  void closeOverlay();
  void purgeScenes();
  const std::string& previousSceneName() const;
  const std::string& currentSceneName() const;
  void reloadCurrent();

  platform::Rect* left_cover() const { return left_cover_.get(); }
  platform::Rect* right_cover() const { return right_cover_.get(); }

 private:
  platform::Runtime& rt_;
  const Config& config_;
  ads& ads_;
  analytics& analytics_;
  std::shared_ptr<platform::Rect> left_cover_, right_cover_;
};

}  // namespace game
