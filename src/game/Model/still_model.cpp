#include "Model/still_model.hpp"

#include "Controller/playerInfo.hpp"
#include "Module/fatal.hpp"

namespace game {

namespace {
double required(const json& v) {
  auto n = toNumber(v);
  if (!n) fatal("Fatal error : not found id");
  return n->get<double>();
}
}  // namespace

void still_model::init() {
  json list = files_.load();
  if (list.is_null()) return;
  data = std::move(list);
  dataNum = data.size();
  reload();
}

void still_model::reload() {
  files_.save(data, false);
  dispatchEvent({"still_model-reload", {{"data", data}}});
}

void still_model::getList() { dispatchEvent({"still_model-getList-finish", {{"data", data}}}); }

json* still_model::at(const json& id) {
  const double n = required(id);
  if (!data.is_array() || n < 1 || n > static_cast<double>(data.size()) || n != static_cast<long long>(n)) return nullptr;
  json& r = data[static_cast<std::size_t>(n) - 1];
  return r.is_object() ? &r : nullptr;
}

json still_model::get(const json& id) {
  json* r = at(id);
  json out = r ? *r : json();
  dispatchEvent({"still_model-get-finish", {{"data", out}}});
  return out;
}

int still_model::check(const json& stage) {
  const double s = required(stage);
  for (const json& r : data.is_array() ? data : json::array()) {
    // A stage stored as text never matches: the field is a number.
    if (r.is_object() && r.contains("story_id") && r["story_id"].is_number() && r["story_id"].get<double>() == s)
      return r.contains("id") && r["id"].is_number_integer() ? r["id"].get<int>() : -1;
  }
  return -1;
}

void still_model::update(const json& id) {
  json* r = at(id);
  if (!r) return;
  (*r)["unlock"] = 1;
  files_.save(data, false);
}

}  // namespace game
