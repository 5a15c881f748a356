#pragma once
// Data models keep a read-only seed in the resource directory's "Json/" folder and a working
// copy of the same base name with ".txt" in the documents directory.
#include <nlohmann/json.hpp>
#include <string>

namespace game {

class library;
class Print;

// An id, stage or position a caller gives; missing or not a number is a programming error.
double requiredId(const nlohmann::json& value);
// The record at `position` (counted from 1) of a list, or null when there is none there.
nlohmann::json* recordAt(nlohmann::json& list, double position);

class SeededList {
 public:
  // `base` is the file's base name, such as "story_data"; the seed lies in `seedFolder` of the
  // resource directory.
  SeededList(library& lib, Print& print, std::string seedFolder, std::string base)
      : lib_(lib), print_(print), seedFolder_(std::move(seedFolder)), base_(std::move(base)) {}
  // The working copy when it decodes as a list, else the seed (a damaged copy is first kept as
  // BASE.txt.bad); null when neither does.
  nlohmann::json load() const;
  // Writes the list unless it would be saved as "[]"; then, with `seedWhenEmpty`, the seed's
  // text goes in its place, otherwise the old copy stays. 0 when the copy is as it should be,
  // -1 when a write failed.
  int save(const nlohmann::json& list, bool seedWhenEmpty) const;

 private:
  library& lib_;
  Print& print_;
  std::string seedFolder_, base_;
};

}  // namespace game
