/*
 * A TempDir makes its own directory and deletes it with all its contents on destruction;
 * testSettings only builds paths under the root it is given, so the TempDir must outlive whatever
 * uses those settings.
 */
#pragma once
// Temporary directories and headless settings over them, for tests and benchmarks. Needs
// SOLVANE_TEST_RESOURCES and SOLVANE_FONT_DIR from the build.
#include <filesystem>
#include <random>
#include <string>

#include "platform/Settings.hpp"

namespace testing_support {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Two random draws make a clash unlikely; create_directories would accept an existing
    // directory without an error.
    path_ = fs::temp_directory_path() / ("solvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // With an error code, a failed removal is ignored instead of throwing from the destructor,
    // which would terminate the process.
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
  s.pushAppKey = "00000000-0000-0000-0000-000000000000";
  s.pushSenderId = "000000000000";
  fs::create_directories(s.documents);
  fs::create_directories(s.temporary);
  return s;
}

}  // namespace testing_support
