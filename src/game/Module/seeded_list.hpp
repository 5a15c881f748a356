#pragma once
// Data models keep a read-only seed in the resource directory's "Json/" folder and a working
// copy of the same base name with ".txt" in the documents directory.
#include <nlohmann/json.hpp>
#include <string>

namespace game {

struct App;

// An id, stage or position a caller gives; missing or not a number is a programming error.
double requiredId(const nlohmann::json& value);
// The record at `position` (counted from 1) of a list, or null when there is none there.
nlohmann::json* recordAt(nlohmann::json& list, double position);

class SeededList {
 public:
  // `base` is the file's base name, such as "story_data".
  SeededList(App& app, std::string base) : app_(app), base_(std::move(base)) {}
  // The working copy when it decodes as a list, else the seed; null when neither does.
  nlohmann::json load() const;
  // Writes the list unless it would be saved as "[]"; then, with `seedWhenEmpty`, the seed's
  // text goes in its place, otherwise the old copy stays.
  void save(const nlohmann::json& list, bool seedWhenEmpty) const;

 private:
  App& app_;
  std::string base_;
};

}  // namespace game
