/*
 * Helpers for text, random strings and numbers that arrive in loosely typed JSON. Number reading
 * rests on one conversion that accepts numbers and numeric text; the field lookup and the storing
 * form both build on it. Random strings draw from a byte set described by a character class,
 * worked out once per class and then cached. JSON text is checked for size and nesting before the
 * parser sees it, and failure comes back as a discarded value, not as an exception.
 */
#include "Module/utils.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/Random.hpp"

namespace game {

using json = nlohmann::json;

std::string changeSeconds(long long seconds) {
  if (seconds < 0) seconds = 0;
  // Whole hours are dropped: 3725 seconds is 62 minutes and 5 seconds, which shows as "2:05".
  const long long minutes = (seconds / 60) % 60;
  const long long rest = seconds % 60;
  return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string localStamp(std::int64_t epochSeconds) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  // Room for the fourteen digits of a four-digit year's stamp and the terminator.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

std::string url_encode(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // A CR LF pair is consumed as one line break, so it is not encoded twice.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "%0D%0A";
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      // Works byte by byte, so a UTF-8 "é" becomes %C3%A9. The unsigned type keeps `c >> 4` within
      // 0 to 15, the range of the digit table.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string basename(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only ".dds" is cut: "a/b/c.dds" gives "c", while "a/b/c.png" gives "c.png".
  if (name.size() >= 4 && name.substr(name.size() - 4) == ".dds") name.remove_suffix(4);
  return std::string(name);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

namespace {
// One class escape as in patterns: %a letters, %d digits, %l lower, %u upper, %s space,
// %w alphanumerics, %x hex digits, %p punctuation, %c controls; anything else is itself.
bool matchEscape(char cls, unsigned char c) {
  switch (cls) {
    case 'a': return std::isalpha(c);
    case 'd': return std::isdigit(c);
    case 'l': return std::islower(c);
    case 'u': return std::isupper(c);
    case 's': return std::isspace(c);
    case 'w': return std::isalnum(c);
    case 'x': return std::isxdigit(c);
    case 'p': return std::ispunct(c);
    case 'c': return std::iscntrl(c);
    case 'A': return !std::isalpha(c);
    case 'D': return !std::isdigit(c);
    case 'L': return !std::islower(c);
    case 'U': return !std::isupper(c);
    case 'S': return !std::isspace(c);
    case 'W': return !std::isalnum(c);
    // Lets a class name its own special characters, such as %% or %-.
    default: return static_cast<unsigned char>(cls) == c;
  }
}

// Whether byte `c` is in the set described like the inside of a bracket class: escapes,
// ranges ("a-z"), plain characters, and a leading "^" for the complement.
bool inClass(const std::string& cls, unsigned char c) {
  // Only a class that is nothing but "." means any byte; inside a longer class the dot is a plain
  // character.
  if (cls == ".") return true;
  std::size_t i = 0;
  bool negate = false;
  if (!cls.empty() && cls[0] == '^') {
    negate = true;
    i = 1;
  }
  bool found = false;
  while (i < cls.size() && !found) {
    if (cls[i] == '%' && i + 1 < cls.size()) {
      found = matchEscape(cls[i + 1], c);
      // Needs a character on both sides, so the hyphen that ends "a-" is matched as itself.
      i += 2;
    } else if (i + 2 < cls.size() && cls[i + 1] == '-') {
      found = static_cast<unsigned char>(cls[i]) <= c && c <= static_cast<unsigned char>(cls[i + 2]);
      i += 3;
    } else {
      found = static_cast<unsigned char>(cls[i]) == c;
      i += 1;
    }
  }
  // Flips the result for a complement; "^" alone finds nothing and so matches every byte.
  return found != negate;
}
}  // namespace

const std::vector<char>& RandomString::set(const std::string& characterClass) {
  auto it = sets_.find(characterClass);
  if (it != sets_.end()) return it->second;
  std::vector<char> chars;
  // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
  if (!characterClass.empty())
    for (int b = 0; b < 256; ++b)
      if (inClass(characterClass, static_cast<unsigned char>(b))) chars.push_back(static_cast<char>(b));
  return sets_.emplace(characterClass, std::move(chars)).first->second;
}

std::string RandomString::operator()(std::size_t length, const std::string& characterClass) {
  const auto& chars = set(characterClass);
  std::string out;
  // Without this the draw below would ask for a range from 0 to -1.
  if (chars.empty()) return out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    out += chars[static_cast<std::size_t>(random_.range(0, static_cast<long long>(chars.size()) - 1))];
  return out;
}

std::optional<json> toNumber(const json& v) {
  double d = 0;
  if (v.is_number()) {
    d = v.get<double>();
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    const char* begin = s.c_str();
    char* end = nullptr;
    d = std::strtod(begin, &end);
    // No digits were read. Trailing blanks are allowed next, so "12 " is 12, but "12px" is
    // refused.
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != '\0') return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Catches text that strtod reads as "inf" or "nan", or that overflows, such as "1e999".
  if (!std::isfinite(d)) return std::nullopt;
  // Returned untouched, as a trip through double would lose digits of integers beyond 2^53.
  if (v.is_number_integer()) return v;
  // Whole values below 2^53 become integers, so "5.0" is later written as 5. The bound also keeps
  // the cast in range.
  if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0) return json(static_cast<long long>(d));
  return json(d);
}

double numberOf(const json& record, const char* key, double fallback) {
  if (!record.is_object()) return fallback;
  auto it = record.find(key);
  if (it == record.end()) return fallback;
  auto n = toNumber(*it);
  return n ? n->get<double>() : fallback;
}

json decodeOutside(std::string_view text, std::size_t maxBytes, int maxDepth) {
  if (text.size() > maxBytes) return json(json::value_t::discarded);
  int depth = 0;
  bool inString = false, escaped = false;
  // Counts nesting ahead of the parse, so text that is too deep never reaches the parser. Brackets
  // inside strings are skipped; mismatched ones are left for the parser to reject.
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return json(json::value_t::discarded);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return json::parse(text, nullptr, false);
}

// NaN is handled first because clamp would pass it through; infinities end at the bounds.
double boundedNumber(double value) { return std::isnan(value) ? 0 : std::clamp(value, -kMostNumber, kMostNumber); }

// The dereference holds because the bounded value is finite, provided `kMostNumber` is.
json storedNumber(double value) { return *toNumber(boundedNumber(value)); }

}  // namespace game
