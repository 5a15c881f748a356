// Analytics starts with the key the settings give the platform it runs on; the desktop has none.
#include <gtest/gtest.h>

#include "Plugin/analytics.hpp"
#include "platform/Runtime.hpp"
#include "support/Dirs.hpp"

using testing_support::TempDir;

TEST(AnalyticsTest, TheKeyIsThePlatforms) {
  const struct {
    const char* platformName;
    const char* key;
  } cases[] = {{"Android", "ANDROIDKEY0000000001"}, {"iPhone OS", "IOSKEY00000000000001"}, {"Linux", ""}};
  for (const auto& c : cases) {
    TempDir dir;
    platform::Settings s = testing_support::testSettings(dir.path());
    s.device.platformName = c.platformName;
    s.analyticsKeys = {{"Android", "ANDROIDKEY0000000001"}, {"iPhone OS", "IOSKEY00000000000001"}};
    platform::Runtime rt(s);
    EXPECT_EQ(game::analytics(rt).key(), c.key) << c.platformName;
  }
}
