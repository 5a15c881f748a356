#pragma once
// Analytics: the single entry point through which the app logs its events. On the desktop the
// events go to "analytics.jsonl" in the documents directory and to the trace.
#include <nlohmann/json.hpp>
#include <string>

namespace platform {
class Runtime;
}

namespace game {

using json = nlohmann::json;

class analytics {
 public:
  explicit analytics(platform::Runtime& rt) : rt_(rt) {}
  void logEvent(const std::string& name, const json& params = nullptr);

 private:
  platform::Runtime& rt_;
};

}  // namespace game
