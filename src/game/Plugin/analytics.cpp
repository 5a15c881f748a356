#include "Plugin/analytics.hpp"

#include "Module/print.hpp"
#include "platform/Runtime.hpp"

namespace game {

void analytics::logEvent(const std::string& name, const json& params) {
  const json p = maskTokens(params.is_null() ? json::object() : params);
  rt_.trace.line("analytics " + name + " " + p.dump(-1, ' ', false, json::error_handler_t::replace));
  platform::Files::append(rt_.files.dir(platform::Base::Documents) / "analytics.jsonl",
                          json{{"time", rt_.now()}, {"name", name}, {"params", p}}.dump(-1, ' ', false,
                                                                                        json::error_handler_t::replace) +
                              "\n");
}

}  // namespace game
