#include "Plugin/notification.hpp"

#include "Module/fatal.hpp"

namespace game {

void notification::init(const PushCredentials& credentials) {
  if (credentials.app_key.empty() || credentials.project_number.empty()) fatal("Fatal error : not found push settings");
  is_initialized = true;
}

}  // namespace game
