#include "Module/seeded_list.hpp"

#include "Module/fatal.hpp"
#include "Module/library.hpp"
#include "Module/print.hpp"
#include "Module/utils.hpp"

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
  const auto saved = lib_.readText(base_ + ".txt");
  json list = decodeOutside(saved.value_or(""));
  if (list.is_array()) return list;
  // A damaged working copy is kept before the shipped list takes its place.
  if (saved) dprint(print_, base_ + ": damaged working copy kept as " + lib_.keepAside(base_ + ".txt", *saved));
  list = decodeOutside(lib_.readText(seedFolder_ + base_ + ".json", platform::Base::Resource).value_or(""));
  if (list.is_array()) return list;
  dprint(print_, "no list in " + base_);
  return nullptr;
}

int SeededList::save(const json& list, bool seedWhenEmpty) const {
  if (list.is_null()) return 0;
  const std::string text = list.dump(-1, ' ', false, json::error_handler_t::replace);
  if (!text.empty() && text != "[]") return lib_.writeText(base_ + ".txt", text);
  if (!seedWhenEmpty) return 0;
  auto shipped = lib_.readText(seedFolder_ + base_ + ".json", platform::Base::Resource);
  return shipped ? lib_.writeText(base_ + ".txt", *shipped) : 0;
}

}  // namespace game
