#pragma once
// The ad dispatcher: placements shown through the services the server names. This holds the
// table of showing placements and their removal, which every change of scene relies on.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "Module/object.hpp"

namespace game {

class ads : public EventObject {
 public:
  // Placements shown and not removed; the value is the option given to `show`.
  std::map<std::string, json> showing_ads;
  // Placements that `hide` moved off screen.
  std::map<std::string, json> hidden;

  void show(const std::string& placement, const json& option = json::object());
  void remove(const std::string& placement, const json& option = json::object());
  void destroy();
};

}  // namespace game
