#include "Module/seeded_list.hpp"

#include "App.hpp"
#include "Module/fatal.hpp"

namespace game {

double requiredId(const json& value) {
  auto n = toNumber(value);
  if (!n) fatal("Fatal error : not found id");
  return n->get<double>();
}

json* recordAt(json& list, double position) {
  if (!list.is_array() || position < 1 || position > static_cast<double>(list.size()) ||
      position != static_cast<long long>(position))
    return nullptr;
  json& r = list[static_cast<std::size_t>(position) - 1];
  return r.is_object() ? &r : nullptr;
}

json SeededList::load() const {
  json list = json::parse(app_.lib.readText(base_ + ".txt").value_or(""), nullptr, false);
  if (list.is_array()) return list;
  list = json::parse(app_.lib.readText(app_.config.JsonDir + base_ + ".json", platform::Base::Resource).value_or(""),
                     nullptr, false);
  if (list.is_array()) return list;
  dprint(app_.print, "no list in " + base_);
  return nullptr;
}

void SeededList::save(const json& list, bool seedWhenEmpty) const {
  if (list.is_null()) return;
  const std::string text = list.dump(-1, ' ', false, json::error_handler_t::replace);
  if (!text.empty() && text != "[]") {
    app_.lib.writeText(base_ + ".txt", text);
  } else if (seedWhenEmpty) {
    if (auto shipped = app_.lib.readText(app_.config.JsonDir + base_ + ".json", platform::Base::Resource))
      app_.lib.writeText(base_ + ".txt", *shipped);
  }
}

}  // namespace game
