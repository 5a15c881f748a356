/*
 * Opens fonts through SDL_ttf on first use of a size and weight and keeps them until destruction.
 * Measuring and line height go through the same lookup.
 */
#include "Fonts.hpp"

#include <SDL_ttf.h>

#include <string>

namespace platform {

Fonts::Fonts(std::filesystem::path regular, std::filesystem::path bold)
    : regular_(std::move(regular)), bold_(std::move(bold)) {
  TTF_Init();
}

Fonts::~Fonts() {
  // Fonts must be closed while SDL_ttf is still running, so before TTF_Quit.
  for (auto& [key, f] : open_)
    if (f) TTF_CloseFont(f);
  TTF_Quit();
}

TTF_Font* Fonts::font(int px, bool bold) {
  if (px < 1) px = 1;
  auto key = std::make_pair(px, bold);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  // Face 0 of the CJK collection is the Japanese one.
  TTF_Font* f = TTF_OpenFontIndex((bold ? bold_ : regular_).c_str(), px, 0);
  if (!f && bold) f = TTF_OpenFontIndex(regular_.c_str(), px, 0);
  // A failed open is kept as null too, so it is not tried again on each call.
  open_[key] = f;
  return f;
}

float Fonts::measure(std::string_view utf8, int px, bool bold) {
  TTF_Font* f = font(px, bold);
  if (!f || utf8.empty()) return 0;
  int w = 0, h = 0;
  // The copy supplies the terminating zero that a string_view may lack.
  std::string s(utf8);
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

float Fonts::lineHeight(int px, bool bold) {
  TTF_Font* f = font(px, bold);
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(px);
}

}  // namespace platform
