#pragma once
// Splitting UTF-8 text into characters (code points). Malformed bytes become one character each.
#include <string>
#include <string_view>
#include <vector>

namespace platform::utf8 {

inline std::size_t charLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

inline std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = charLength(static_cast<unsigned char>(s[i]));
    bool ok = i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!ok) n = 1;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Characters that Japanese line breaking keeps off the start of a line (closing brackets,
// punctuation, small kana, the long-vowel mark): they stay at the end of the line before.
inline bool noLineStart(std::string_view ch) {
  static constexpr std::string_view kept[] = {
      "、", "。", "，", "．", "・", "：", "；", "？", "！", "ー", "…", "‥", "）", "］", "｝", "」", "』", "】", "〉", "》",
      "〕", "”", "’", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ゎ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ッ",
      "ャ", "ュ", "ョ", "々", "!", "?", ")", "]", "}", ",", ".", ":", ";"};
  for (std::string_view k : kept)
    if (ch == k) return true;
  return false;
}

}  // namespace platform::utf8
