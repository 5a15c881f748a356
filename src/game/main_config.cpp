#include "main_config.hpp"

#ifndef SOLVANE_PUSH_APP_KEY
#define SOLVANE_PUSH_APP_KEY "5f0c3a9e-7d21-4b8e-9c44-2a6d1e8f3b70"
#endif
#ifndef SOLVANE_PUSH_SENDER_ID
#define SOLVANE_PUSH_SENDER_ID "418265930174"
#endif

namespace game {

Config Config::make(float height, const std::string& deviceId, const std::string& serverAddress) {
  Config c;
  static_cast<GameConfig&>(c) = GameConfig::make(c.ImgDir);
  c.H = height;
  c.device_id = deviceId;
  if (!serverAddress.empty()) c.urlBase = serverAddress + "side/ternoka/" + c.project_name + "/";
  c.push_app_key = SOLVANE_PUSH_APP_KEY;
  c.push_sender_id = SOLVANE_PUSH_SENDER_ID;
  return c;
}

}  // namespace game
