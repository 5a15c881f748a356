#pragma once
// Notifications on the desktop through the session's notification service (libnotify over
// D-Bus). Where no service answers they do nothing, so a reminder never stops the game.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// Shows one notification and returns once the service has taken it (which may take as long as
// the bus lets a call wait).
void showDesktopNotification(const std::string& appName, const std::string& text);

// Shows notifications on a thread of its own, so the frame loop never waits on the service.
// Its end waits for the notifications handed to it.
class DesktopNotifier {
 public:
  using Show = std::function<void(const std::string& text)>;
  // `show` runs on the notifier's thread, one text after another.
  explicit DesktopNotifier(Show show) : show_(std::move(show)) {}
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void show(const std::string& text);

 private:
  void work();

  Show show_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool ending_ = false;
  std::thread worker_;  // started with the first notification
};

}  // namespace platform
