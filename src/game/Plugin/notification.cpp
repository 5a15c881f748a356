/*
 * Keeps reminders in maps that share the name as key (due times, texts and marks for those handed
 * to timers) and mirrors them to one JSON file. At start the device is registered, push is
 * started, the file is loaded, timers are taken back and a repeating check begins; handing over at
 * exit does the reverse for reminders still to come. The static showKept works on the file alone,
 * so an entry it removed is simply gone at the next load. Scheduling is refused until a registry
 * answer, which arrives through a callback, has allowed it.
 */
#include "Plugin/notification.hpp"

#include <cmath>
#include <iterator>

#include "App.hpp"
#include "Module/fatal.hpp"
#include "Module/utils.hpp"
#include "platform/DesktopNotification.hpp"

namespace game {

void notification::init(const PushCredentials& credentials) {
  // The answer kept from an earlier run supplies the id, so the request below can name the device
  // again. A file that cannot be used is deleted only when keepAside returned something for it.
  if (const auto kept = app_.lib.readText(kRegistrationFile)) {
    const json answer = decodeOutside(*kept);
    if (answer.is_object() && answer.contains("id")) id = answer["id"];
    else if (!app_.lib.keepAside(kRegistrationFile, *kept).empty()) app_.lib.deleteDocument(kRegistrationFile);
  }
  // Without a server there is no registry; reminders then stay disallowed.
  if (!app_.config.urlBase.empty()) {
    const platform::DeviceInfo& device = app_.rt.device();
    json fields = {{"platform", device.platformName}, {"language", device.language}, {"app_ver", app_.config.app_ver}};
    if (id.is_string() || id.is_number()) fields["id"] = id;
    app_.rt.trace.line("notification register " + (fields.contains("id") ? fieldText(id) : "none"));
    app_.fnetwork.request(
        app_.config.urlBase + kRegistrationPath, "POST",
        [this](const Event& e) {
          // After an error or a response that is not text, the id from the kept file and the
          // present reminder settings stay as they are.
          if (e["isError"] != true && e["response"].is_string()) registered(decodeOutside(e["response"].get<std::string>()));
        },
        fields);
  }

  if (credentials.app_key.empty() || credentials.project_number.empty()) fatal("Fatal error : not found push settings");
  app_.rt.push.start(credentials.app_key, credentials.project_number,
                     [this](const platform::PushMessage& message) { received(message); });
  is_initialized = true;

  load();
  // Timers handed over at the last exit come back to the game; one that fired meanwhile has
  // forgotten its reminder, so the file is read again once they are stopped.
  if (!timers_.empty()) {
    for (const auto& [name, handed] : timers_) app_.rt.userTimers.stop(name);
    notify_log.clear();
    texts_.clear();
    timers_.clear();
    load();
    // The second load sets the marks again from the file. They are cleared before saving, or the
    // file would go on claiming timers that were just stopped.
    timers_.clear();
    save();
  }
  check();
  checking_ = app_.rt.timers.performWithDelay(kCheckMs, [this](const platform::Timers::Fired&) { check(); }, 0);
}

void notification::registered(const json& answer) {
  if (!answer.is_object()) return;
  // An answer without an id leaves the stored id, the tags and the kept file alone, yet its
  // recovery and alert below still apply.
  if (answer.contains("id") && !answer["id"].is_null()) {
    id = answer["id"];
    const auto tags = answer.find("tags");
    if (tags != answer.end() && tags->is_object() && app_.rt.push.started()) {
      std::vector<std::string> old;
      app_.rt.push.getTags([&old](const platform::PushService::Tags& held) {
        for (const auto& [key, value] : held) old.push_back(key);
      });
      // The old keys go before the new ones are sent; in the other order, a key present in both
      // sets would be lost.
      app_.rt.push.deleteTags(old);
      for (const auto& [key, value] : tags->items()) app_.rt.push.sendTag(key, fieldText(value));
    }
    app_.lib.writeText(kRegistrationFile, answer.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  // Only the boolean false is refused here: any other value, null included, turns reminders on,
  // and this method does not turn them off again.
  if (answer.contains("recovery") && answer["recovery"] != false) is_recovery_push = true;
  if (answer.contains("alert")) alert = answer["alert"].is_object() ? answer["alert"] : json::object();
}

// A message without additional data is shown as it is. With data, discount is tested before
// actionSelected, and an object holding neither shows nothing.
void notification::received(const platform::PushMessage& message) {
  const json& extra = message.additional;
  if (extra.is_null()) {
    app_.rt.native.showAlert(std::string(platform::PushService::kName) + " Message", message.text, {"OK"});
  } else if (extra.is_object() && extra.contains("discount")) {
    app_.rt.native.showAlert("Discount!", message.text, {"OK"});
  } else if (extra.is_object() && extra.contains("actionSelected")) {
    app_.rt.native.showAlert("Button Pressed!", "ButtonID:" + fieldText(extra["actionSelected"]), {"OK"});
  }
}

void notification::set(const std::string& name, double seconds) {
  if (name.empty()) fatal("Fatal error : not found name");
  if (!std::isfinite(seconds)) fatal("Fatal error : not found seconds");
  if (!is_recovery_push) return;
  // Replacing goes through remove, so listeners get the remove event for the old reminder before
  // the set event for the new one.
  if (notify_log.count(name)) remove(name);
  // Rounds to whole seconds with halves away from zero: 90.5 becomes 91, and 90.4 becomes 90.
  const auto whole = static_cast<std::int64_t>(std::llround(seconds));
  const auto given = alert.find(name);
  // The text is settled now and saved with the reminder, so the same words appear whether the game
  // or a timer shows it later.
  texts_[name] = given != alert.end() && given->is_string()
                     ? given->get<std::string>()
                     : kBuiltInTexts[app_.rt.bookkeeping.range(0, static_cast<int>(std::size(kBuiltInTexts)) - 1)];
  notify_log[name] = app_.rt.now() + whole;
  save();
  app_.rt.trace.line("notification set " + name + " " + std::to_string(whole));
  dispatchEvent({kSetFinishEvent, {{"value", name}}});
}

int notification::remove(const std::string& name) {
  // An unknown name ends here, with neither a save nor an event.
  if (!notify_log.erase(name)) return -1;
  texts_.erase(name);
  save();
  app_.rt.trace.line("notification remove " + name);
  dispatchEvent({kRemoveFinishEvent, {{"value", name}}});
  return 0;
}

void notification::handOver() {
  if (!is_initialized) return;
  const std::string program = platform::UserTimers::program().string();
  const std::string documents = app_.rt.files.dir(platform::Base::Documents).string();
  bool handed = false;
  for (const auto& [name, time] : notify_log) {
    const std::int64_t left = time - app_.rt.now();
    // One already due gets no timer. It stays in the file, and the check at the next start shows
    // it.
    if (left <= 0 || program.empty()) continue;
    if (app_.rt.userTimers.start(name, left, {program, "--notify", name, "--documents", documents}))
      handed = timers_[name] = true;
  }
  // The marks must reach the file, since they are how the next start knows which timers to stop.
  if (handed) save();
}

void notification::check() {
  const std::int64_t now = app_.rt.now();
  bool fired = false;
  for (auto it = notify_log.begin(); it != notify_log.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    app_.rt.showNotification(it->first, texts_[it->first]);
    // The key comes from the iterator, so the text is erased before the entry the iterator points
    // to.
    texts_.erase(it->first);
    it = notify_log.erase(it);
    fired = true;
  }
  if (fired) save();
}

void notification::load() {
  const auto text = app_.lib.readText(kFile);
  if (!text) return;
  const json kept = decodeOutside(*text);
  if (!kept.is_object()) {
    // Set aside because the next save writes the file anew from the maps and would destroy the old
    // content.
    app_.lib.keepAside(kFile, *text);
    return;
  }
  for (const auto& [name, entry] : kept.items()) {
    // An entry skipped here is not in the maps and therefore disappears from the file at the next
    // save.
    if (name.empty() || !entry.is_object() || !entry.contains("time") || !entry["time"].is_number_integer()) continue;
    notify_log[name] = entry["time"].get<std::int64_t>();
    texts_[name] = entry.contains("text") && entry["text"].is_string() ? entry["text"].get<std::string>()
                                                                       : kBuiltInTexts[0];
    if (entry.contains("timer") && entry["timer"] == true) timers_[name] = true;
  }
}

void notification::save() {
  json kept = json::object();
  for (const auto& [name, time] : notify_log) {
    kept[name] = {{"time", time}, {"text", texts_[name]}};
    if (timers_.count(name)) kept[name]["timer"] = true;
  }
  app_.lib.writeText(kFile, kept.dump());
}

bool notification::showKept(const std::filesystem::path& documents, const std::string& name) {
  const std::filesystem::path file = documents / kFile;
  const auto text = platform::Files::read(file);
  if (!text) return false;
  json kept = decodeOutside(*text);
  if (!kept.is_object() || !kept.contains(name) || !kept[name].is_object()) return false;
  const json& entry = kept[name];
  platform::showDesktopNotification("solvane", entry.contains("text") && entry["text"].is_string()
                                                   ? entry["text"].get<std::string>()
                                                   : kBuiltInTexts[0]);
  // The entry above is a reference into this object, so it is used before the erase. The result
  // returned is that of the write, not of the showing.
  kept.erase(name);
  return platform::Files::writeAtomic(file, kept.dump());
}

}  // namespace game
