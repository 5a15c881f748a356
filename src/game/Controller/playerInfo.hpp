#pragma once
// The player record: the player's progress on the device, kept as one JSON object in
// "playerInfo.txt", normalised on load, saved after every change.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Module/object.hpp"

namespace game {

class library;
class Print;

class playerInfo : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kReloadEvent = "playerInfo-reload";
  static constexpr const char* kSaveEvent = "playerInfo-save";

  static constexpr const char* kFile = "playerInfo.txt";

  playerInfo(library& lib, Print& print) : lib_(lib), print_(print) {}

  // The record. Other modules read it here and change it only through `set`, or `assign` and
  // `erase` followed by one `save` when several fields change together.
  json playerInfoData = json::object();

  void init();
  // 0 when the file was read and normalised; -1 when there is none or it does not decode
  // (an undecodable file is first kept beside it as "playerInfo.txt.bad").
  int load();
  void setAll(const json& data);
  // One field, saved and reported at once.
  void set(const std::string& key, const json& value);
  // One field in memory only, until the next save.
  void assign(const std::string& key, const json& value);
  void erase(const std::string& key);
  // 0 written, -1 failed, nothing when the empty record was filled with defaults instead.
  std::optional<int> save();
  void reload();
  void restart();

  // A field as a number (`fallback` when absent or not a number).
  double num(const char* key, double fallback = 0) const;

  // Every field the load normalises, with its default (null: stays absent when missing;
  // `text`: kept as given, not converted to a number).
  // How a field's stored value is read: as a number, as text, or kept as it was stored (the
  // time of the first start, whatever form an older record gave it).
  enum class Kind { Number, Text, Stored };
  struct Field {
    const char* name;
    json fallback;
    Kind kind = Kind::Number;
  };
  static const std::vector<Field>& fields();
  // Whether every listed field present in `data` has the kind its table entry asks for.
  static bool sound(const json& data);

 private:
  library& lib_;
  Print& print_;
};

}  // namespace game
