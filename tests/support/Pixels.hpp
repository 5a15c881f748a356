#pragma once
// Comparing two pictures of the screen pixel by pixel, and a screen drawn in parts frame after
// frame with one drawn whole.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Canvas.hpp"
#include "platform/headless/Headless.hpp"

namespace testing_support {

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
