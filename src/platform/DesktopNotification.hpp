#pragma once
// A notification on the desktop through the session's notification service (libnotify over
// D-Bus). Where no service answers it does nothing, so a reminder never stops the game.
#include <string>

namespace platform {

void showDesktopNotification(const std::string& appName, const std::string& text);

}  // namespace platform
