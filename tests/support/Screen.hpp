#pragma once
// What the headless screen shows, pixel by pixel: a screenshot read back, where the ink of a
// drawn text lies, and a screen drawn in parts frame after frame against one drawn whole.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Canvas.hpp"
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

// Empty when the two 32-bit pictures are the same; else how many pixels differ and where.
inline std::string pixelDifference(const SDL_Surface* a, const SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return "the sizes differ";
  int count = 0, x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;
  for (int y = 0; y < a->h; ++y) {
    const auto* ra = static_cast<const Uint32*>(a->pixels) + y * a->pitch / 4;
    const auto* rb = static_cast<const Uint32*>(b->pixels) + y * b->pitch / 4;
    if (std::memcmp(ra, rb, static_cast<std::size_t>(a->w) * 4) == 0) continue;
    for (int x = 0; x < a->w; ++x) {
      if (ra[x] == rb[x]) continue;
      ++count;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ within x " + std::to_string(x0) + ".." + std::to_string(x1) + ", y " +
         std::to_string(y0) + ".." + std::to_string(y1);
}

// Runs `ms` of frames drawing `parts` after each, where the screen changed (as the window does),
// and every `every` frames compares it with a fresh whole drawing. Empty when they always agreed;
// else when and how they first differed.
inline std::string partsDifferFromWhole(platform::Runtime& rt, platform::Headless& clock, platform::Canvas& parts,
                                        double ms, int every = 6) {
  const int frames = static_cast<int>(ms / platform::Runtime::kFrameMs);
  for (int i = 1; i <= frames; ++i) {
    clock.frame();
    parts.paint(rt);
    if (i % every != 0) continue;
    platform::Canvas whole(parts.surface()->w, parts.surface()->h);
    whole.paint(rt);
    if (auto d = pixelDifference(parts.surface(), whole.surface()); !d.empty())
      return "frame " + std::to_string(i) + ": " + d;
  }
  return {};
}

}  // namespace testing_support
