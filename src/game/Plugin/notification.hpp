#pragma once
// Push notifications. This holds the start of the push service with the app's credentials;
// registration and reminders build on it.
#include <string>

#include "Module/object.hpp"

namespace game {

struct PushCredentials {
  std::string app_key;     // 8-4-4-4-12 hexadecimal UUID
  std::string project_number;  // 12 decimal digits, as text
};

class notification : public EventObject {
 public:
  // Starts the push service; both credentials are required (a programming error otherwise).
  void init(const PushCredentials& credentials);
  bool is_initialized = false;
};

}  // namespace game
