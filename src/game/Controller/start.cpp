#include "Controller/start.hpp"

#include "App.hpp"

namespace game {

start::start(App& app) : app_(app), scene_(app.sceneFlow.makeScene(kName)), view_(app) {
  scene_->on(platform::ScenePhase::WillShow, [this](platform::Scene& s, const platform::SceneEvent&) {
    view_.create(*s.view());
    app_.lib.showModal();
    app_.playerInfo.init();
  });
  scene_->on(platform::ScenePhase::WillHide, [this](platform::Scene&, const platform::SceneEvent&) { view_.destroy(); });
}

}  // namespace game
