#pragma once
// A fresh headless runtime (and optionally a whole App) over temporary directories per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "game/App.hpp"
#include "platform/Runtime.hpp"
#include "platform/headless/Headless.hpp"

namespace testing_support {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("solvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline platform::Settings testSettings(const fs::path& root) {
  platform::Settings s;
  s.documents = root / "documents";
  s.temporary = root / "temporary";
  s.resources = SOLVANE_TEST_RESOURCES;
  s.fontRegular = fs::path(SOLVANE_FONT_DIR) / "NotoSansCJK-Regular.ttc";
  s.fontBold = fs::path(SOLVANE_FONT_DIR) / "NotoSansCJK-Bold.ttc";
  s.headless = true;
  s.seed = 1;
  s.device.deviceId = "test-device";
  fs::create_directories(s.documents);
  fs::create_directories(s.temporary);
  return s;
}

// Runtime and headless clock, no game.
struct RuntimeFixture : ::testing::Test {
  TempDir dir;
  platform::Settings settings = testSettings(dir.path());
  platform::Runtime rt{settings};
  platform::Headless clock{rt};
};

// A whole App on the headless runtime; the entry has not run yet.
struct AppFixture : RuntimeFixture {
  std::unique_ptr<game::App> app = std::make_unique<game::App>(rt, "", true);
  fs::path documents() const { return settings.documents; }
};

}  // namespace testing_support
