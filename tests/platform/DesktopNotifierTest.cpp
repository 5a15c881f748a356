// The desktop's notifications are shown off the game thread: handing one over never waits for
// the notification service, and the notifier's end waits for what it was handed.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/DesktopNotification.hpp"

using platform::DesktopNotifier;

TEST(DesktopNotifierTest, AServiceThatHangsNeverHoldsTheCaller) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> shown;
  std::thread::id caller = std::this_thread::get_id(), shower;
  {
    DesktopNotifier notifier([&](const std::string& text) {
      released.wait();
      shower = std::this_thread::get_id();
      shown.push_back(text);
    });
    const auto before = std::chrono::steady_clock::now();
    notifier.show("一つ目");
    notifier.show("二つ目");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1)) << "handed over at once";
    release.set_value();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"一つ目", "二つ目"})) << "all shown, in order, before the end";
  EXPECT_NE(shower, caller);
}
