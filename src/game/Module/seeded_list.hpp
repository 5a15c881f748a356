#pragma once
// Data models keep a read-only seed in the resource directory's "Json/" folder and a working
// copy of the same base name with ".txt" in the documents directory.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game {

class library;
class Print;

// An id, stage or position a caller gives; missing or not a number is a programming error.
double requiredId(const nlohmann::json& value);
// The record at `position` (counted from 1) of a list, or null when there is none there.
nlohmann::json* recordAt(nlohmann::json& list, double position);

// What a record of a list looks like, and which of its fields are the player's own. A working
// copy whose records are not all whole is damaged; what the player had opened in its readable
// records goes over onto the shipped list that replaces it.
struct RecordRules {
  // A player's field and how it is kept: a flag (any number but 0 is 1) or a count from 0 to `most`.
  struct Carried {
    std::string field;
    int most = 1;
  };
  // Fields that, where present, read as numbers (a number or numeric text); `id` is always one.
  std::vector<std::string> numeric;
  std::vector<Carried> carried;

  // An object whose `id` and numeric fields read as numbers.
  bool whole(const nlohmann::json& record) const;
  // Raises the shipped record's carried fields to what the readable record held (never lowers
  // them: what the shipped list opens for everyone stays open).
  void carry(const nlohmann::json& readable, nlohmann::json& shipped) const;
};

// The leading elements of a JSON list that may be cut off or damaged further on: each element
// up to the first that does not decode on its own (or the end of the text). A text that is not
// a list at all gives none.
std::vector<nlohmann::json> leadingElements(std::string_view text);

class SeededList {
 public:
  // `base` is the file's base name, such as "story_data"; the seed lies in `seedFolder` of the
  // resource directory.
  SeededList(library& lib, Print& print, std::string seedFolder, std::string base, RecordRules rules)
      : lib_(lib), print_(print), seedFolder_(std::move(seedFolder)), base_(std::move(base)), rules_(std::move(rules)) {}
  // The working copy when it decodes as a list of whole records, else the seed: a damaged copy
  // is first kept as BASE.txt.bad, and the seed takes the carried fields of its readable
  // records (the whole records of a list that decodes, or the whole leading records of one cut
  // off), each onto the shipped record at its position with the same `id`. Null when neither
  // the copy nor the seed is a list.
  nlohmann::json load() const;
  // Writes the list unless it would be saved as "[]"; then, with `seedWhenEmpty`, the seed's
  // text goes in its place, otherwise the old copy stays. 0 when the copy is as it should be,
  // -1 when a write failed.
  int save(const nlohmann::json& list, bool seedWhenEmpty) const;

 private:
  // The readable records of a damaged copy with their positions (from 0).
  std::vector<std::pair<std::size_t, nlohmann::json>> readable(std::string_view text, const nlohmann::json& decoded) const;

  library& lib_;
  Print& print_;
  std::string seedFolder_, base_;
  RecordRules rules_;
};

}  // namespace game
