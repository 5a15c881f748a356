/*
 * Turns each named event into one trace line and one JSON line appended to a local file, both
 * built from the same masked copy of the parameters. The constructor only looks up a key by
 * platform name, and logging does not depend on it.
 */
#include "Plugin/analytics.hpp"

#include "Module/print.hpp"
#include "platform/Runtime.hpp"

namespace game {

analytics::analytics(platform::Runtime& rt) : rt_(rt) {
  const std::string& platformName = rt.device().platformName;
  if (platformName != "Android" && platformName != "iPhone OS") return;
  const auto& keys = rt.settings().analyticsKeys;
  if (const auto it = keys.find(platformName); it != keys.end()) key_ = it->second;
  rt.trace.line("analytics start " + platformName + (key_.empty() ? " without a key" : ""));
}

void analytics::logEvent(const std::string& name, const json& params) {
  const json p = maskTokens(params.is_null() ? json::object() : params);
  // With the replace handler, text that is not valid UTF-8 is written with substitute characters
  // instead of making dump throw.
  rt_.trace.line("analytics " + name + " " + p.dump(-1, ' ', false, json::error_handler_t::replace));
  platform::Files::append(rt_.files.dir(platform::Base::Documents) / "analytics.jsonl",
                          json{{"time", rt_.now()}, {"name", name}, {"params", p}}.dump(-1, ' ', false,
                                                                                        json::error_handler_t::replace) +
                              "\n");
}

}  // namespace game
