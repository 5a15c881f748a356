#include "Controller/start.hpp"

#include "App.hpp"

namespace game {

start::start(App& app) : app_(app), scene_(app.sceneFlow.makeScene(kName)), view_(app) {
  scene_->on(platform::ScenePhase::WillShow, [this](platform::Scene& s, const platform::SceneEvent&) {
    view_.create(*s.view());
    app_.lib.showModal();
    app_.playerInfo.init();
    startAccount();
  });
  scene_->on(platform::ScenePhase::WillHide, [this](platform::Scene&, const platform::SceneEvent&) { view_.destroy(); });
}

void start::startAccount() {
  if (auto account = app_.user_model.storedAccount()) {
    app_.user_model.init(account->first, account->second);
    return;
  }
  app_.lib.showModal();
  // A registration the request layer gave up is tried again once its alert is answered.
  app_.user_model.register_([this] {
    if (app_.sceneFlow.currentSceneName() == kName) startAccount();
  });
}

}  // namespace game
