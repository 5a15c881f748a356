/*
 * Fetches the choice entries for one reading and splices a chosen branch into a list. `make`
 * returns its instance at once and the answer fills it later, so `get` finds nothing and sends no
 * event until then.
 */
#include "Model/select_action_model.hpp"

#include "App.hpp"

namespace game {

std::shared_ptr<select_action_model::Instance> select_action_model::make() {
  auto instance = std::shared_ptr<Instance>(new Instance(*this));
  app_.lib.showModal();
  platform::HttpRequest req;
  req.url = app_.config.urlBase + "/resource/select_action.php";
  // The callback holds the instance weakly, so an answer that comes after the reading has let go
  // of it is dropped.
  std::weak_ptr<Instance> weak = instance;
  App& app = app_;
  app_.rt.http().send(std::move(req), [weak, &app](const platform::HttpResponse& r) {
    auto live = weak.lock();
    if (!live || r.isError) return;
    json entries = decodeOutside(r.body);
    if (!entries.is_array()) {
      dprint(app.print, "select_action_model: choice entries are not a list");
      return;
    }
    live->entries_ = std::move(entries);
    app.lib.writeText("select_action_data.json", r.body, platform::Base::Temporary);
  });
  return instance;
}

json select_action_model::Instance::get(int number) {
  json found;
  for (const json& entry : arrived() ? entries_ : json::array()) {
    if (!entry.is_object()) continue;
    auto id = toNumber(entry.value("id", json()));
    if (id && id->get<double>() == number) found = entry;
  }
  if (!found.is_null()) model_.dispatchEvent({kGetEvent, {{"data", found}}});
  return found;
}

json select_action_model::add_data(const json& list, const json& branch, const std::string& key, long long position) {
  json out = json::array();
  const json& items = branch.is_object() && branch.contains(key) && branch[key].is_array() ? branch[key] : json::array();
  // `write` is the place, from 1, that the next element would take, and it is compared only after
  // an element was copied. With three elements, position 2 inserts after the first and position 4
  // after the last. It only grows, so the branch goes in once at most.
  long long write = 1;
  for (const json& element : list.is_array() ? list : json::array()) {
    out.push_back(element);
    ++write;
    if (write == position)
      for (const json& add : items) {
        out.push_back(add);
        ++write;
      }
  }
  return out;
}

}  // namespace game
