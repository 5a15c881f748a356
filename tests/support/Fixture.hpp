#pragma once
// A fresh headless runtime (and optionally a whole App) over temporary directories per test.
#include <gtest/gtest.h>

#include <memory>

#include "game/App.hpp"
#include "platform/Runtime.hpp"
#include "platform/headless/Headless.hpp"
#include "support/Dirs.hpp"

namespace testing_support {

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
