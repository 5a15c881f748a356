/*
 * Sends notifications through libnotify, on a worker thread fed by a queue. The mutex guards the
 * queue and the ending flag; the destructor sets the flag, wakes the worker and joins it, and the
 * worker returns only once the queue is empty.
 */
#include "DesktopNotification.hpp"

#include <libnotify/notify.h>

namespace platform {

void showDesktopNotification(const std::string& appName, const std::string& text) {
  if (!notify_is_initted() && !notify_init(appName.c_str())) return;
  NotifyNotification* n = notify_notification_new(text.c_str(), nullptr, nullptr);
  if (!n) return;
  GError* error = nullptr;
  if (!notify_notification_show(n, &error) && error) g_error_free(error);
  g_object_unref(G_OBJECT(n));
}

DesktopNotifier::~DesktopNotifier() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void DesktopNotifier::show(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(text);
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
}

void DesktopNotifier::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;
    const std::string text = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while showing, so show() can queue more texts without waiting for the service.
    lock.unlock();
    show_(text);
    lock.lock();
  }
}

}  // namespace platform
