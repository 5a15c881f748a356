/*
 * Holds the stage records, opens stages and counts their opened short stories. Changes are made in
 * place through a pointer into `data` and then saved at once. `get` and `updateSS` take a stage
 * and add 1 to reach its list position, while `update` takes the position itself.
 */
#include "Model/story_model.hpp"

#include <algorithm>

#include "App.hpp"

namespace game {

void story_model::init() {
  json list = files_.load();
  // A failed load leaves `data` and `dataNum` as they were and sends no reload event.
  if (list.is_null()) return;
  data = std::move(list);
  dataNum = data.size();
  reload();
}

story_model::story_model(App& app) : app_(app), files_(app.lib, app.print, app.config.JsonDir, "story_data", {{"unlock", "ss_id"}, {{"unlock"}, {"ss_id", 10}}}) {}

int story_model::save() { return files_.save(data, true); }

void story_model::reload() {
  save();
  dispatchEvent({kReloadEvent, {{"data", data}}});
}

void story_model::getList() { dispatchEvent({kGetListFinishEvent, {{"data", data}}}); }

json* story_model::record(double position) {
  json* r = recordAt(data, position);
  if (!r) dprint(app_.print, "story_model: no stage record at", position);
  return r;
}

json story_model::get(const json& stageId) {
  const double position = requiredId(stageId) + 1;
  json* r = record(position);
  if (!r) return nullptr;
  // The event's `id` is the list position, not the stage asked for: `get` with 3 sends 4.
  dispatchEvent({kGetFinishEvent, {{"id", position}, {"data", *r}}});
  return *r;
}

void story_model::update(const json& position) {
  const double p = requiredId(position);
  json* r = record(p);
  if (!r) return;
  (*r)["unlock"] = 1;
  save();
  const json& user = app_.user_model.userInfoData;
  // The unlock is already saved here, so without an account id it simply stays on the device,
  // unreported.
  if (!user.contains("id")) return;
  // The report carries the token too, so the server can check whose progress it is.
  app_.fnetwork.request(
      app_.config.urlBase + "user/set_story.php", "POST",
      [this](const Event& e) { dprint(app_.print, "set_story", e.text("response")); },
      {{"uid", user["id"]}, {"token", user.value("token", json())}, {"story_id", p}});
}

void story_model::updateSS(const json& stageId, int opened) {
  json* r = record(requiredId(stageId) + 1);
  if (!r) return;
  // A count that is not a number is taken as 0. The larger value wins and is then capped: 4 stored
  // and 2 opened stays 4, while 12 opened gives 10.
  const double now = toNumber(r->value("ss_id", json(0))).value_or(json(0)).get<double>();
  (*r)["ss_id"] = static_cast<int>(std::clamp(std::max(now, static_cast<double>(opened)), 0.0, 10.0));
  save();
}

}  // namespace game
