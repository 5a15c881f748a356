#include "Model/still_model.hpp"

#include "Controller/playerInfo.hpp"

namespace game {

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

json still_model::get(const json& id) {
  json* r = recordAt(data, requiredId(id));
  json out = r ? *r : json();
  dispatchEvent({"still_model-get-finish", {{"data", out}}});
  return out;
}

int still_model::check(const json& stage) {
  const double s = requiredId(stage);
  for (const json& r : data.is_array() ? data : json::array()) {
    // A stage stored as text never matches: the field is a number.
    if (r.is_object() && r.contains("story_id") && r["story_id"].is_number() && r["story_id"].get<double>() == s)
      return r.contains("id") && r["id"].is_number_integer() ? r["id"].get<int>() : -1;
  }
  return -1;
}

void still_model::update(const json& id) {
  json* r = recordAt(data, requiredId(id));
  if (!r) return;
  (*r)["unlock"] = 1;
  files_.save(data, false);
}

}  // namespace game
