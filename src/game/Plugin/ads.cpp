#include "Plugin/ads.hpp"

#include "Module/fatal.hpp"

namespace game {

void ads::show(const std::string& placement, const json& option) {
  if (placement.empty()) fatal("Fatal error : not found type");
  showing_ads[placement] = option.is_null() ? json::object() : option;
}

void ads::remove(const std::string& placement, const json&) {
  if (placement.empty()) fatal("Fatal error : not found type");
  showing_ads.erase(placement);
}

void ads::destroy() { hidden.clear(); }

}  // namespace game
