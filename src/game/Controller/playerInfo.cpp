/*
 * Moves the player record between its text file and the JSON object in memory. Loading passes the
 * decoded file through a table of known fields, so memory then holds listed names with usable
 * kinds. A change goes through `set`, which writes it at once, or through `assign` and `erase`,
 * which stay in memory until a save. A successful write sends the save event, and `reload` sends
 * its own event after that.
 */
#include "Controller/playerInfo.hpp"

#include "Module/fatal.hpp"
#include "Module/library.hpp"
#include "Module/print.hpp"
#include "Module/utils.hpp"

namespace game {

// Built on the first call and shared afterwards. A null default leaves a missing field absent:
// without stored values, `strength_limit` becomes 100 while `potion` does not appear.
const std::vector<playerInfo::Field>& playerInfo::fields() {
  static const std::vector<Field> table{
      {"beganTime", nullptr, Kind::Stored},
      {"login_time", 0},
      {"strength", 0},
      {"strength_limit", 100},
      {"potion", nullptr},
      {"potionLimit", 20},
      {"recoveryTime", nullptr},
      {"storyPhase", 1},
      {"shortStory", 1},
      {"prologue", 0},
      {"twitter", 0},
      {"review", 0},
      {"tutorial", 0},
      {"login_num", 0},
      {"level", 1},
      {"lap", 1},
      {"share_date", 0},
      {"is_share", 1},
      {"charge_diff", 1800},
      {"chargeShare", 0},
      {"roulette_diff", 300},
      {"roulette_time", 0},
      {"rarity", 0},
      {"exp_num", 0},
      {"iab_exp", 1},
      {"iab_rare", 1},
      {"love_point", 0},
      {"mission", 1},
      {"selected", 1},
      {"ticket", 0},
      {"sub_ticket", 0},
      {"ticket_date", 0},
      {"first_name", "美咲", Kind::Text},
      {"last_name", "青葉", Kind::Text},
      {"response", nullptr},
      {"happy_end", 0},
      {"super_happy_end", 0},
  };
  return table;
}

void playerInfo::init() {
  // On a fresh object the record is still empty here, so this save fills in the defaults and
  // writes them.
  if (load() == -1) save();
}

int playerInfo::load() {
  auto text = lib_.readText(kFile);
  if (!text) return -1;
  json decoded = decodeOutside(*text);
  if (decoded.is_discarded() || !decoded.is_object()) {
    // Keep what was there, so progress can be recovered by hand, before defaults replace it.
    dprint(print_, "playerInfo: undecodable record kept as " + lib_.keepAside(kFile, *text));
    return -1;
  }
  // Fields of the wrong type fall back one by one; the file as it was is kept as well.
  if (!sound(decoded)) dprint(print_, "playerInfo: damaged fields; the record as it was kept as " + lib_.keepAside(kFile, *text));
  // This ends in a save, so loading also writes the normalised record back and sends both events.
  // The result is 0 even if that write fails.
  setAll(decoded);
  return 0;
}

bool playerInfo::sound(const json& data) {
  for (const Field& f : fields()) {
    if (!data.contains(f.name)) continue;
    const json& given = data.at(f.name);
    // A `Stored` field passes whatever it holds, since neither test applies to it.
    if (f.kind == Kind::Text ? !given.is_string() : f.kind == Kind::Number && !toNumber(given)) return false;
  }
  return true;
}

void playerInfo::setAll(const json& data) {
  if (data.is_null()) fatal("Fatal error : not found data");
  // Starts empty and copies listed names alone, so a field missing from the table is dropped here.
  json record = json::object();
  for (const Field& f : fields()) {
    const json given = data.is_object() && data.contains(f.name) ? data.at(f.name) : json();
    if (f.kind == Kind::Stored) {
      if (!given.is_null()) record[f.name] = given;
      continue;
    }
    if (f.kind == Kind::Text) {
      if (given.is_string()) record[f.name] = given;
      else if (!f.fallback.is_null()) record[f.name] = f.fallback;
      continue;
    }
    if (auto n = toNumber(given)) record[f.name] = *n;
    else if (!f.fallback.is_null()) record[f.name] = f.fallback;
  }
  playerInfoData = std::move(record);
  reload();
}

void playerInfo::set(const std::string& key, const json& value) {
  if (key.empty()) fatal("Fatal error : not found key");
  if (value.is_null()) fatal("Fatal error : not found value");
  if (!playerInfoData.is_object()) playerInfoData = json::object();
  // The name is not checked against the table: an unlisted one is written now but lost at the next
  // load.
  playerInfoData[key] = value;
  reload();
}

std::optional<int> playerInfo::save() {
  if (!playerInfoData.is_object()) return -1;
  if (playerInfoData.empty()) {
    // This saves again through `reload`. The defaults make the record non-empty, so the nested
    // call takes the writing path and the recursion stops there.
    setAll(json::object());
    return std::nullopt;
  }
  // With `replace`, a string holding invalid UTF-8 is written with substitute characters instead
  // of making `dump` throw.
  if (lib_.writeText(kFile, playerInfoData.dump(-1, ' ', false, json::error_handler_t::replace)) != 0) {
    dprint(print_, "playerInfo: save failed");
    return -1;
  }
  dispatchEvent({kSaveEvent, {{"data", playerInfoData}}});
  return 0;
}

// Nothing is read from the file. Listeners are told even when the save failed, because the change
// stands in memory.
void playerInfo::reload() {
  save();
  dispatchEvent({kReloadEvent, {{"data", playerInfoData}}});
}

// Resets these four fields and leaves the rest of the progress. It sends no reload event, just the
// save event when the write succeeds.
void playerInfo::restart() {
  playerInfoData["strength"] = 0;
  playerInfoData["selected"] = 1;
  playerInfoData["storyPhase"] = 1;
  playerInfoData["shortStory"] = 1;
  save();
}

double playerInfo::num(const char* key, double fallback) const { return numberOf(playerInfoData, key, fallback); }

// Unlike `set`, this accepts a null value.
void playerInfo::assign(const std::string& key, const json& value) {
  if (key.empty()) fatal("Fatal error : not found key");
  if (!playerInfoData.is_object()) playerInfoData = json::object();
  playerInfoData[key] = value;
}

void playerInfo::erase(const std::string& key) {
  if (playerInfoData.is_object()) playerInfoData.erase(key);
}

}  // namespace game
