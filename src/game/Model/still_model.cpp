/*
 * Holds the list of stills, with lookup by id, a match by stage and unlocking. `init` loads the
 * list and, through `reload`, writes it back and announces it; when the load gives null, the old
 * data stays and no event is sent.
 */
#include "Model/still_model.hpp"

#include "App.hpp"

namespace game {

still_model::still_model(App& app) : files_(app.lib, app.print, app.config.JsonDir, "still_data", {{"unlock"}, {{"unlock"}}}) {}

void still_model::init() {
  json list = files_.load();
  if (list.is_null()) return;
  data = std::move(list);
  dataNum = data.size();
  reload();
}

void still_model::reload() {
  files_.save(data, false);
  dispatchEvent({kReloadEvent, {{"data", data}}});
}

void still_model::getList() { dispatchEvent({kGetListFinishEvent, {{"data", data}}}); }

json still_model::get(const json& id) {
  json* r = recordAt(data, requiredId(id));
  // Copied out of the list, so the caller cannot change the stored record. The event goes out with
  // null when there is no such record.
  json out = r ? *r : json();
  dispatchEvent({kGetFinishEvent, {{"data", out}}});
  return out;
}

int still_model::check(const json& stage) {
  const double s = requiredId(stage);
  // The first match ends the search, so one without an integer `id` gives -1 even if a later
  // record would fit.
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
