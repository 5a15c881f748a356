/*
 * Keeps a bounded list of shown lines in memory and a set of read row ids on disk. Asking about or
 * marking a row loads the set first, so a later save, which rewrites the whole file, still holds
 * the earlier rows.
 */
#include "Model/reading_log.hpp"

#include <nlohmann/json.hpp>

#include "Module/library.hpp"
#include "Module/utils.hpp"

namespace game {

void backlog_model::add(std::string name, std::string text) {
  lines_.push_back({std::move(name), std::move(text)});
  while (lines_.size() > kKept) lines_.pop_front();
}

void read_lines_model::load() {
  if (loaded_) return;
  loaded_ = true;
  const auto text = lib_.readText(kFile);
  if (!text) return;
  const auto data = decodeOutside(*text);
  if (!data.is_object() || !data.contains("rows") || !data["rows"].is_array()) {
    lib_.keepAside(kFile, *text);
    return;
  }
  for (const auto& id : data["rows"])
    if (id.is_number_integer()) rows_.insert(id.get<long long>());
}

bool read_lines_model::read(long long rowId) {
  load();
  return rows_.contains(rowId);
}

void read_lines_model::mark(long long rowId) {
  load();
  if (rows_.insert(rowId).second) changed_ = true;
}

void read_lines_model::save() {
  if (!changed_) return;
  // The flag is cleared only on a result of 0, so after a failed write the next save tries again.
  if (lib_.writeText(kFile, nlohmann::json{{"rows", rows_}}.dump()) == 0) changed_ = false;
}

}  // namespace game
