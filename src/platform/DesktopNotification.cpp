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

}  // namespace platform
