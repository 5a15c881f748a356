#include "Controller/start.hpp"

#include "App.hpp"
#include "View/shop_view.hpp"

namespace game {

start::start(App& app) : Scene(app, scenes::start), view_(app), resources_(app.imageManager.make()) {}

void start::enter(Visit& v, const json&) {
  boot_ = {};
  v.listen(app_.user_model, [this](const Event& e) {
    if (e.name == user_model::kInitListenerEvent) accountReady();
  });
  v.listen(app_.ads, [this](const Event& e) {
    if (e.name == ads::kHiddenWallEvent) settingsArrived(e);
  });
  v.listen(app_.imageManager, [this](const Event& e) {
    if (e.name == imageManager::kResourceManagerFinishLoadingEvent) watchResources();
    if (e.name == imageManager::kResourceManagerFinishEvent) resourcesReady();
  });
  view_.create(v.view);
  app_.lib.showModal();
  fetchResources();
  app_.screen_model.initialize();
  app_.avatar_model.init();
}

void start::leave() {
  stall_.disconnect();
  view_.destroy();
}

void start::fetchResources() {
  app_.fnetwork.get(
      app_.config.urlBase + "assets/res.php",
      visit()->guard([this](const Event& e) {
        if (boot_.booted) return;
        const std::string text = e.text("response");
        const json list = decodeOutside(text);
        if (!list.is_array() || list.empty()) {
          // Nothing to fetch; the reader falls back to the server's pictures.
          if (!list.is_array()) dprint(app_.print, "start: the resource list is not a list");
          return resourcesReady();
        }
        app_.lib.createDirectory("person");
        app_.lib.showModal();
        watchResources();
        resources_->ResourceManager(text);
      }),
      // The pictures are not needed to play (the reader shows them from the server's address),
      // so a list the server could not give goes on without them rather than asking for ever.
      visit()->guard([this] { resourcesReady(); }));
}

void start::watchResources() {
  stall_.disconnect();
  if (boot_.booted) return;
  stall_ = app_.rt.timers.performWithDelay(kStallMs, [this](const platform::Timers::Fired&) {
    // A file that cannot be fetched must not keep the player out; it is fetched next start.
    app_.rt.trace.line("start resources stalled");
    dprint(app_.print, "start: a listed file could not be fetched; going on without it");
    resourcesReady();
  });
}

void start::resourcesReady() {
  stall_.disconnect();
  if (boot_.booted || !visit()) return;
  boot_.booted = true;
  resources_->stop();  // a stalled run reports nothing more
  app_.lib.hideModal();
  app_.lib.createDirectory(transaction::kFolder);
  app_.playerInfo.init();
  app_.strength.init();
  app_.share.check();
  startAccount();
}

void start::startAccount() {
  if (auto account = app_.user_model.storedAccount()) {
    app_.user_model.init(account->first, account->second);
    return;
  }
  app_.lib.showModal();
  // A registration the request layer gave up is tried again once its alert is answered.
  app_.user_model.register_(visit()->guard([this] { startAccount(); }));
}

void start::accountReady() {
  app_.director.init();
  app_.love_path.check(app_.rt.now());
  const int limit = app_.config.storyLimit(app_.playerInfo.num("storyPhase"));
  app_.strength.limit = limit;
  app_.playerInfo.set("strength_limit", limit);
  if (!adsStarted_) {
    adsStarted_ = true;
    app_.ads.init();
  } else if (app_.ads.initialised) {
    goOn();  // a later visit (after a forced log-out): the settings are settled
  }
}

void start::settingsArrived(const Event& e) {
  const json& wall = e["result"];
  // Present and neither false nor null: a number, even 0, counts.
  app_.flags.isDeveloped = !wall.is_null() && wall != false;
  if (app_.flags.isDeveloped) {
    app_.ads.show("interstitial");
  } else {
    app_.review.prepare();
    shop_view::prepare(app_);
  }
  app_.share_data = e["share"];
  goOn();
}

void start::goOn() {
  if (boot_.left) return;
  // The reader needs the story rows; a fetch given up is tried again once its alert is answered.
  app_.screen_model.ensureRows(
      visit()->guard([this] {
        if (boot_.left) return;
        boot_.left = true;
        app_.sceneFlow.changeScene(scenes::screen);
      }),
      visit()->guard([this] { goOn(); }));
}

}  // namespace game
