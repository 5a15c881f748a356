#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using testing_support::RuntimeFixture;

// The shipped configuration: nothing reaches the debug output, whatever happens later.
TEST_F(RuntimeFixture, DebugOutputStaysSilentWhenOffAtStart) {
  game::App app(rt, "", false);
  testing::internal::CaptureStderr();
  app.flags.isDebug = true;
  app.lib.deleteDocument("missing.txt");
  rt.display.newImage(nullptr, "/missing.png");
  app.run();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
