#pragma once
// What the headless screen shows, pixel by pixel: a screenshot read back, and where the ink of a
// drawn text lies.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Display.hpp"
#include "platform/headless/Headless.hpp"

namespace testing_support {

// Columns from `first` to `last` (inclusive) that hold ink.
struct Span {
  int first = 0, last = -1;
  int width() const { return last - first + 1; }
};

class Screen {
 public:
  // Draws the screen now and reads it back.
  Screen(platform::Headless& clock, const std::filesystem::path& dir) {
    const auto file = dir / "screen.png";
    if (!clock.screenshot(file)) return;
    if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Screen() { SDL_FreeSurface(surface_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool ok() const { return surface_ != nullptr; }
  platform::Color at(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    const Uint32 p = reinterpret_cast<const Uint32*>(row)[x];
    return {static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8), static_cast<Uint8>(p), 255};
  }
  // The columns in rows [top, bottom) whose pixels `ink` picks out.
  template <class Ink>
  std::optional<Span> inkColumns(int left, int right, int top, int bottom, Ink ink) const {
    Span s{right, left - 1};
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (ink(at(x, y))) s = {std::min(s.first, x), std::max(s.last, x)};
    return s.width() > 0 ? std::optional<Span>(s) : std::nullopt;
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

// The columns a text's own picture inks (its glyphs, before any colour or placement).
inline std::optional<Span> inkColumns(platform::Text& text) {
  const auto& picture = text.picture();
  if (!picture || !picture->surface()) return std::nullopt;
  SDL_Surface* s = picture->surface();
  Span span{s->w, -1};
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) > 127) span = {std::min(span.first, x), std::max(span.last, x)};
  }
  return span.width() > 0 ? std::optional<Span>(span) : std::nullopt;
}

// The first text in the subtree showing `text`, or null.
inline std::shared_ptr<platform::Text> findText(const platform::ObjectPtr& root, const std::string& text) {
  if (root->kind() == platform::Kind::Text) {
    auto t = std::static_pointer_cast<platform::Text>(root);
    return t->text() == text ? t : nullptr;
  }
  if (root->kind() != platform::Kind::Group) return nullptr;
  for (const auto& child : static_cast<platform::Group&>(*root).children())
    if (auto found = findText(child, text)) return found;
  return nullptr;
}

}  // namespace testing_support
