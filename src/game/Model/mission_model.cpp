/*
 * Looks up the player's current mission in the shipped list and hands it out as an instance, which
 * checks it against the player record and moves the stored counter on. The instance refers back to
 * the model, so the model must outlive it.
 */
#include "Model/mission_model.hpp"

#include "App.hpp"

namespace game {

std::shared_ptr<mission_model::Instance> mission_model::make() {
  auto m = std::shared_ptr<Instance>(new Instance(*this));
  const double n = app_.playerInfo.num("mission");
  m->id = n >= 1 ? static_cast<int>(n) : 1;
  const json list = decodeOutside(
      app_.lib.readText(app_.config.JsonDir + "mission_data.json", platform::Base::Resource).value_or(""));
  if (!list.is_array()) return m;
  // A record without a number of charm points could never be met nor told apart from a met one:
  // it is passed over for the next.
  for (; static_cast<std::size_t>(m->id) <= list.size(); ++m->id) {
    const json& record = list[static_cast<std::size_t>(m->id) - 1];
    if (record.is_object() && toNumber(record.value("point", json()))) {
      m->record = record;
      break;
    }
    dprint(app_.print, "mission_model: mission " + std::to_string(m->id) + " has no charm points; passed over");
  }
  // Past the end of the list the record stays an empty object, so get_mission returns null.
  return m;
}

json mission_model::Instance::get_mission() {
  auto story = toNumber(record.value("story", json()));
  if (!story || story->get<double>() != model_.app_.playerInfo.num("storyPhase")) return nullptr;
  model_.dispatchEvent({kGetMissionEvent, {{"data", record}}});
  return record;
}

double mission_model::Instance::get_diff() {
  const double needed = toNumber(record.value("point", json())).value_or(0).get<double>();
  const double current = model_.app_.playerInfo.num("strength");
  const double diff = needed - current;
  model_.dispatchEvent({kGetDiffEvent, {{"res", diff}, {"current", current}}});
  return diff;
}

int mission_model::Instance::clear() {
  // Counts from the id settled on, not the stored one: stored 3 with record 3 passed over gives id
  // 4 and stores 5. The instance keeps its id, so a second call stores 5 again.
  const int next = id + 1;
  model_.app_.playerInfo.set("mission", next);
  model_.dispatchEvent({kClearEvent});
  return next;
}

}  // namespace game
