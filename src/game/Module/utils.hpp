#pragma once
// Small text functions shared by every scene.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Random;
}

namespace game {

// A stored value as a number: numbers stay (when finite), numeric strings convert, anything
// else is missing. Whole numbers come back as JSON integers.
std::optional<nlohmann::json> toNumber(const nlohmann::json& v);
// Outside data (a server answer, a saved file) decoded as JSON; discarded (see
// `json::is_discarded`) when it is not JSON, larger than `maxBytes` or nested deeper than
// `maxDepth`, so no value too deep to copy or print safely ever exists in the game.
inline constexpr std::size_t kOutsideMaxBytes = 8 << 20;
nlohmann::json decodeOutside(std::string_view text, std::size_t maxBytes = kOutsideMaxBytes, int maxDepth = 64);

// A computed number kept within what a record holds: not-a-number becomes 0, and anything
// beyond ±kMostNumber (infinities too) the nearest end; `storedNumber` gives it as the record
// stores it (whole numbers as JSON integers), so a record is never written that does not decode.
inline constexpr double kMostNumber = 1e15;
double boundedNumber(double value);
nlohmann::json storedNumber(double value);

// A record's field as a number (see `toNumber`), or `fallback` when the record is not an object
// or the field is absent or not a number.
double numberOf(const nlohmann::json& record, const char* key, double fallback = 0);

// Minutes (modulo 60) and seconds: 65 gives "1:05", 3605 gives "0:05".
std::string changeSeconds(long long seconds);
// The local time of a moment as "%Y%m%d%H%M%S", which names a timestamped reward.
std::string localStamp(std::int64_t epochSeconds);
// Form encoding: each line break (CR LF, CR or LF) becomes "%0D%0A", ASCII letters and digits
// stay, spaces become "+", every other byte becomes "%" and two upper-case hex digits.
std::string url_encode(std::string_view text);
// The part after the last "/", without a final ".dds".
std::string basename(std::string_view path);
bool startsWith(std::string_view text, std::string_view prefix);

// Random strings whose characters are drawn uniformly from the bytes matching a character
// class ("%l%d" gives "0"–"9" and "a"–"z"; "." every byte). Sets are worked out once per class.
class RandomString {
 public:
  explicit RandomString(platform::Random& random) : random_(random) {}
  std::string operator()(std::size_t length, const std::string& characterClass = ".");
  const std::vector<char>& set(const std::string& characterClass);

 private:
  platform::Random& random_;
  std::map<std::string, std::vector<char>> sets_;
};

}  // namespace game
