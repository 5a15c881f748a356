/*
 * Loads and saves a list of records that has a shipped seed and a working copy the player changes.
 * Loading prefers the working copy; if any record in it breaks the rules, the seed is taken and
 * the player's fields are copied over from whatever records can still be read. For text that no
 * longer parses, a small scanner cuts out the elements before the damage. Callers then look
 * records up by position and hand the whole list back for saving.
 */
#include "Module/seeded_list.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Module/fatal.hpp"
#include "Module/library.hpp"
#include "Module/print.hpp"
#include "Module/utils.hpp"

namespace game {

double requiredId(const json& value) {
  auto n = toNumber(value);
  // The dereference below relies on `fatal` not returning.
  if (!n) fatal("Fatal error : not found id");
  return n->get<double>();
}

json* recordAt(json& list, double position) {
  // The range is tested before the cast, so only a position that fits is converted; a fraction
  // such as 2.5 is then turned away.
  if (!list.is_array() || position < 1 || position > static_cast<double>(list.size()) ||
      position != static_cast<long long>(position))
    return nullptr;
  json& r = list[static_cast<std::size_t>(position) - 1];
  return r.is_object() ? &r : nullptr;
}

bool RecordRules::whole(const json& record) const {
  if (!record.is_object() || !toNumber(record.value("id", json()))) return false;
  for (const std::string& field : numeric)
    if (record.contains(field) && !toNumber(record[field])) return false;
  return true;
}

void RecordRules::carry(const json& readable, json& shipped) const {
  for (const Carried& c : carried) {
    const double had = numberOf(readable, c.field.c_str());
    // A flag becomes 0 or 1. A count is floored and then clamped: with `most` = 5, 7.8 becomes 5,
    // 2.9 becomes 2 and -1 becomes 0.
    const double kept = c.most == 1 ? (had != 0 ? 1 : 0) : std::clamp(std::floor(had), 0.0, static_cast<double>(c.most));
    if (kept > numberOf(shipped, c.field.c_str())) shipped[c.field] = static_cast<int>(kept);
  }
}

std::vector<json> leadingElements(std::string_view text) {
  std::vector<json> out;
  if (text.size() > kOutsideMaxBytes) return out;
  const auto blank = [&](std::size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  };
  std::size_t i = blank(0);
  if (i >= text.size() || text[i] != '[') return out;
  ++i;
  while (true) {
    const std::size_t start = blank(i);
    // The element runs to the comma or bracket that closes it at its own level, strings skipped.
    int depth = 0;
    bool inString = false;
    for (i = start; i < text.size(); ++i) {
      const char c = text[i];
      if (inString) {
        // Skips the escaped character so that \" does not end the string. A backslash at the very
        // end carries `i` past the text, which is why the later test is >= and not ==.
        if (c == '\\') ++i;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        // A closing bracket at depth 0 belongs to the list itself.
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    // Nothing before the comma, bracket or end of text: an empty list, or no further element.
    if (i == start) return out;
    json element = decodeOutside(text.substr(start, i - start), kOutsideMaxBytes, 63);
    // In [{"id":1},{"id": the second element runs to the end of the text and does not decode, so
    // only the first is returned.
    if (element.is_discarded()) return out;
    out.push_back(std::move(element));
    if (i >= text.size() || text[i] != ',') return out;
    ++i;
  }
}

std::vector<std::pair<std::size_t, json>> SeededList::readable(std::string_view text, const json& decoded) const {
  std::vector<json> elements;
  if (decoded.is_array()) elements = decoded.get<std::vector<json>>();
  else if (decoded.is_discarded()) elements = leadingElements(text);
  std::vector<std::pair<std::size_t, json>> out;
  // `i` is the place in the damaged list, so leaving out a bad record does not shift those after
  // it.
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (rules_.whole(elements[i])) out.emplace_back(i, std::move(elements[i]));
  return out;
}

json SeededList::load() const {
  const auto saved = lib_.readText(base_ + ".txt");
  const json decoded = decodeOutside(saved.value_or(""));
  if (decoded.is_array() && std::all_of(decoded.begin(), decoded.end(), [&](const json& r) { return rules_.whole(r); }))
    return decoded;
  // A damaged working copy is kept before the shipped list takes its place.
  if (saved) dprint(print_, base_ + ": damaged working copy kept as " + lib_.keepAside(base_ + ".txt", *saved));
  json list = decodeOutside(lib_.readText(seedFolder_ + base_ + ".json", platform::Base::Resource).value_or(""));
  if (!list.is_array()) {
    dprint(print_, "no list in " + base_);
    return nullptr;
  }
  if (!saved) return list;
  std::size_t carried = 0;
  for (const auto& [position, record] : readable(*saved, decoded)) {
    json* shipped = position < list.size() ? &list[position] : nullptr;
    // Position and `id` must both agree, or progress could land on another record when the shipped
    // list has been reordered. Ids are compared as numbers, so "7" matches 7.
    if (!shipped || !shipped->is_object() || toNumber(shipped->value("id", json())) != toNumber(record["id"])) continue;
    rules_.carry(record, *shipped);
    ++carried;
  }
  dprint(print_, base_ + ": " + std::to_string(carried) + " readable records carried over");
  return list;
}

int SeededList::save(const json& list, bool seedWhenEmpty) const {
  // Null is what loading gives when no list was found; the file on disk is then left alone.
  if (list.is_null()) return 0;
  // Invalid UTF-8 is replaced, since the default handler would throw in the middle of a save.
  const std::string text = list.dump(-1, ' ', false, json::error_handler_t::replace);
  if (!text.empty() && text != "[]") return lib_.writeText(base_ + ".txt", text);
  if (!seedWhenEmpty) return 0;
  auto shipped = lib_.readText(seedFolder_ + base_ + ".json", platform::Base::Resource);
  return shipped ? lib_.writeText(base_ + ".txt", *shipped) : 0;
}

}  // namespace game
