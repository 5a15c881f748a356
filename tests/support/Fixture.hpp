#pragma once
// A fresh headless runtime (and optionally a whole App) over temporary directories per test.
#include <gtest/gtest.h>

#include <memory>

#include "game/App.hpp"
#include "platform/Runtime.hpp"
#include "platform/headless/Headless.hpp"
#include "support/Dirs.hpp"

namespace testing_support {

// Runtime and headless clock, no game; on the desktop unless another platform is named.
struct RuntimeFixture : ::testing::Test {
  explicit RuntimeFixture(std::string platformName = platform::DeviceInfo{}.platformName)
      : platformName_(std::move(platformName)) {}

 private:
  std::string platformName_;  // before the settings, which are made with it

 public:
  TempDir dir;
  platform::Settings settings = [this] {
    platform::Settings s = testSettings(dir.path());
    s.device.platformName = platformName_;
    return s;
  }();
  platform::Runtime rt{settings};
  platform::Headless clock{rt};
};

// A whole App on the headless runtime; the entry has not run yet.
struct AppFixture : RuntimeFixture {
  using RuntimeFixture::RuntimeFixture;
  std::unique_ptr<game::App> app = std::make_unique<game::App>(rt, "", true);
  fs::path documents() const { return settings.documents; }
};

// A player past the start, as the tap game and the roulette meet one: the server at a test
// address, no mode flags, the ad settings in (rewarded videos play as the desktop's stand-in), the
// player record, the charm counter and the doll catalogue loaded.
inline void pastTheStart(game::App& app) {
  app.config.urlBase = "http://h/side/ternoka/solvane/";
  app.flags.isRewarded = app.flags.isDeveloped = false;
  app.ads.initialised = true;
  app.ads.service["rewardedVideo"] = "chartboost";
  app.playerInfo.init();
  app.strength.init();
  app.doll_model.init();
}

}  // namespace testing_support
