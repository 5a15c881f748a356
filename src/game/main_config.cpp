/*
 * Starts from the defaults, replaces the whole game part using the default image folder, and
 * leaves `urlBase` empty without a server address.
 */
#include "main_config.hpp"

namespace game {

Config Config::make(float height, const std::string& deviceId, const std::string& serverAddress) {
  Config c;
  static_cast<GameConfig&>(c) = GameConfig::make(c.ImgDir);
  c.H = height;
  c.device_id = deviceId;
  if (!serverAddress.empty()) c.urlBase = serverAddress + "side/ternoka/" + c.project_name + "/";
  return c;
}

}  // namespace game
