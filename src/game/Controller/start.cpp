#include "Controller/start.hpp"

#include "App.hpp"

namespace game {

start::start(App& app) : app_(app), scene_(app.sceneFlow.makeScene(kName)), view_(app) {
  scene_->on(platform::ScenePhase::WillShow, [this](platform::Scene& s, const platform::SceneEvent&) {
    left_ = false;
    listeners_.listen(app_.user_model, makeListener([this](const Event& e) {
      if (e.name == "user_model-initListener") accountReady();
    }));
    view_.create(*s.view());
    app_.lib.showModal();
    app_.screen_model.initialize();
    app_.playerInfo.init();
    app_.strength.init();
    startAccount();
  });
  scene_->on(platform::ScenePhase::WillHide, [this](platform::Scene&, const platform::SceneEvent&) {
    listeners_.clear();
    view_.destroy();
  });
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

void start::accountReady() {
  const int limit = app_.config.storyLimit(app_.playerInfo.num("storyPhase"));
  app_.strength.limit = limit;
  app_.playerInfo.set("strength_limit", limit);
  goOn();
}

void start::goOn() {
  if (left_) return;
  // The reader needs the story rows; a fetch given up is tried again once its alert is answered.
  app_.screen_model.ensureRows(
      [this] {
        if (left_ || app_.sceneFlow.currentSceneName() != kName) return;
        left_ = true;
        app_.sceneFlow.changeScene("Controller.screen");
      },
      [this] {
        if (app_.sceneFlow.currentSceneName() == kName) goOn();
      });
}

}  // namespace game
