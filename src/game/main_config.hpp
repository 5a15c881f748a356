#pragma once
// Global configuration: layout, identity and server address, folder prefixes, mode flags,
// and (through the game configuration) the display words and tuning.
#include <string>

#include "game_config.hpp"

namespace game {

struct Flags {
  bool isDebug = false;
  bool isTested = false;
  bool isRewarded = true;
  bool isDeveloped = true;
  int HitTestAlha = 0;  // alpha of the invisible tap areas laid over drawn buttons
};

struct Config : GameConfig {
  float W = 640;   // content width
  float H = 1136;  // visible content height
  std::string device_id;

  std::string project_name = "solvane";
  int app_ver = 1;
  std::string userInfoDataFile = "userInfo.txt";
  std::string default_message = "このアプリ面白い！";
  std::string urlBase;  // server address + "side/ternoka/" + project_name + "/"

  std::string ImgDir = "Images/";
  std::string AudioDir = "Audio/";
  std::string JsonDir = "Json/";

  // `serverAddress` is scheme, host, port and a final "/" (empty until a server is known).
  static Config make(float height, const std::string& deviceId, const std::string& serverAddress);
};

}  // namespace game
