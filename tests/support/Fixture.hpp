#pragma once
// A fresh headless runtime (and optionally a whole App) over temporary directories per test.
#include <gtest/gtest.h>

#include <memory>

#include "game/App.hpp"
#include "platform/Runtime.hpp"
#include "platform/headless/Headless.hpp"
#include "support/Dirs.hpp"

namespace testing_support {

// Whether a text showing `shown` lies in the subtree.
inline bool showsText(const platform::ObjectPtr& obj, const std::string& shown) {
  if (auto text = std::dynamic_pointer_cast<platform::Text>(obj); text && text->text() == shown) return true;
  if (auto group = std::dynamic_pointer_cast<platform::Group>(obj))
    for (const auto& child : group->children())
      if (showsText(child, shown)) return true;
  return false;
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
