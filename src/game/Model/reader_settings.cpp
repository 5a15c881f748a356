/*
 * Loads and saves the reader's settings as one JSON object, with a single table of keys, members
 * and ranges driving both directions. A missing file, key or number leaves the member as it was.
 */
#include "Model/reader_settings.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Module/library.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {
struct Field {
  const char* key;
  int reader_settings::*value;
  int min, max;
};
constexpr Field kFields[] = {
    {"music", &reader_settings::music, 0, reader_settings::kMaxVolume},
    {"effects", &reader_settings::effects, 0, reader_settings::kMaxVolume},
    {"voices", &reader_settings::voices, 0, reader_settings::kMaxVolume},
    {"auto_speed", &reader_settings::autoSpeed, reader_settings::kMinSpeed, reader_settings::kMaxSpeed},
};
}  // namespace

void reader_settings::load() {
  const auto text = lib_.readText(kFile);
  if (!text) return;
  const auto data = decodeOutside(*text);
  if (!data.is_object()) {
    // Text that is not an object is handed to keepAside before a later save writes to the same
    // name.
    lib_.keepAside(kFile, *text);
    return;
  }
  for (const Field& f : kFields)
    if (data.contains(f.key) && data[f.key].is_number()) {
      const double v = data[f.key].get<double>();
      // Clamping comes before the cast because converting a double outside int's range is
      // undefined.
      if (std::isfinite(v)) this->*f.value = static_cast<int>(std::clamp(std::round(v), double(f.min), double(f.max)));
    }
}

void reader_settings::save() {
  nlohmann::json data = nlohmann::json::object();
  for (const Field& f : kFields) data[f.key] = this->*f.value;
  lib_.writeText(kFile, data.dump());
}

// The double divisor keeps the fraction; integer division would turn every volume below the
// maximum into 0.
sound::Volumes reader_settings::volumes() const {
  return {music / double(kMaxVolume), effects / double(kMaxVolume), voices / double(kMaxVolume)};
}

}  // namespace game
