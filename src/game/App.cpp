#include "App.hpp"

#include <filesystem>
#include <system_error>

#include "Controller/scene_base.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {
Flags initialFlags(bool debug) {
  Flags f;
  f.isDebug = debug;
  return f;
}
}  // namespace

App::App(platform::Runtime& runtime, const std::string& serverAddress, bool debug)
    : rt(runtime),
      flags(initialFlags(debug)),
      config(Config::make(runtime.display.height(),
                          runtime.device().platformName == "iPhone OS" ? runtime.device().identifierForVendor
                                                                       : runtime.device().deviceId,
                          serverAddress)),
      print(flags.isDebug),
      logLink_(runtime, print),
      lib(runtime, print, config),
      randomString(runtime.bookkeeping),
      analytics(runtime),
      ads(*this),
      notification(*this),
      fnetwork(runtime, print),
      sceneFlow(runtime, config, ads, analytics),
      playerInfo(lib, print),
      user_model(*this),
      sound(runtime.audio(), runtime.timers, runtime.random, runtime.files.dir(platform::Base::Resource) / config.AudioDir,
            runtime.device()),
      strength(playerInfo, "strength", config.charge_icon_point),
      love_path(playerInfo),
      screen_model(*this),
      story_model(*this),
      still_model(*this),
      select_action_model(*this),
      mission_model(*this),
      imageManager(*this),
      doll_model(*this),
      charge_model(*this),
      shop_model(*this),
      transaction(*this),
      roulette_model(*this),
      roulette(*this),
      footer(*this),
      helper(*this),
      director(*this),
      avatar_model(*this),
      avatar(*this),
      share(*this),
      review(*this),
      remotePopup(*this),
      browserVideo(*this),
      scenes_(scenes::build(*this)) {
  fnetwork.onForcedLogout = [this](const std::string& url) { user_model.forcedLogout(url); };
  // A server may call up any placement but a rewarded video, which plays only when the player
  // asked for it (the scene listening would pay for one it did not offer).
  fnetwork.onAdsType = [this](const std::string& placement) {
    if (placement == "rewardedVideo") {
      dprint(print, "ads_type rewardedVideo is not shown unasked");
      return;
    }
    ads.show(placement);
  };
  fnetwork.onRemotePopup = [this](const json& popup) {
    rt.trace.line("remote_popup " + popup.dump(-1, ' ', false, json::error_handler_t::replace));
    if (popup.is_string()) remotePopup.showRemotePopup(popup.get<std::string>());
  };
  // The stored profile handled before the login proves nothing; the server's answer does.
  afterLogin_ = user_model.listen([this](const Event& e) {
    if (e.name == user_model::kInitListenerEvent && e["type"] != "cacheData") transaction.check();
  });
  // Before any scene's keys: Escape closes the overlay on top as its back control does.
  escape_ = rt.addKeyListener([this](const std::string& key) {
    if (key != "escape" || rt.scenes.overlayName().empty()) return false;
    const auto back = platform::findByValue(rt.display.stagePtr(), "back");
    if (!back) return false;
    const platform::Bounds b = back->contentBounds();
    return back->dispatchTap({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, back.get()});
  });
  std::error_code ec;
  fs::create_directories(rt.files.dir(platform::Base::Documents), ec);
  fs::create_directories(rt.files.dir(platform::Base::Temporary), ec);
}

// What is still to be reminded of goes to the user's service manager as the game closes.
App::~App() { notification.handOver(); }

Scene* App::scene(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

App::LogLink::LogLink(platform::Runtime& runtime, Print& print) : rt(runtime) {
  rt.log.setSink([&print](const std::string& line) { dprint(print, line); });
}

App::LogLink::~LogLink() { rt.log.setSink({}); }

void App::accountRenewed() {
  const std::string& file = config.userInfoDataFile;
  if (auto text = lib.readText(file)) {
    lib.keepAside(file, *text, ".renewed", true);
    lib.deleteDocument(file);
  }
  rt.native.showAlert("☆アカウント更新☆", "サーバーのデータが読めなくなったため、アカウントを新しくしました。\nストーリーの進み具合はそのままです。",
                      {"OK"});
}

void App::run() {
  notification.init({rt.settings().pushAppKey, rt.settings().pushSenderId});
  // What writes cut off by a kill left behind.
  if (const int stale = platform::Files::removeStaleTemporaries(rt.files.dir(platform::Base::Documents)))
    dprint(print, "removed " + std::to_string(stale) + " unfinished writes");
  sound.init();
  readerSettings.load();
  sound.setVolumes(readerSettings.volumes());
  // Files in the temporary directory last one run; its folders stay.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(rt.files.dir(platform::Base::Temporary), ec)) {
    std::error_code kind;
    if (entry.is_directory(kind)) continue;
    std::error_code removeError;
    if (!fs::remove(entry.path(), removeError))
      dprint(print, "Error removing file: " + entry.path().filename().string() + ":" + removeError.message());
  }
  sceneFlow.changeScene(scenes::start);
}

}  // namespace game
