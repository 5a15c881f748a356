#pragma once
// Analytics: the single entry point through which the app logs its events. It starts with the
// key of the platform it runs on (Android or iOS, from the settings' "analytics_keys"). On the
// desktop the events go to "analytics.jsonl" in the documents directory and to the trace.
#include <nlohmann/json.hpp>
#include <string>

namespace platform {
class Runtime;
}

namespace game {

using json = nlohmann::json;

class analytics {
 public:
  explicit analytics(platform::Runtime& rt);
  void logEvent(const std::string& name, const json& params = nullptr);
  // The key it started with; empty on a platform without one.
  const std::string& key() const { return key_; }

 private:
  platform::Runtime& rt_;
  std::string key_;
};

}  // namespace game
