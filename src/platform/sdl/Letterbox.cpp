/*
 * Works out where content lands in a window and moves its pixels there. The constructor fixes
 * `view`, and the point mappings, the damage rectangle and the copy all derive from it, so they
 * agree on where a content pixel appears. For a partial repaint, `windowArea` turns a changed
 * content area into window pixels and `copy` then fills that rectangle. `copy` picks one of four
 * routes, by whether the size matches and whether the pixel layouts match. It writes nothing
 * outside `part`, so painting the bars is left to the caller.
 */
#include "Letterbox.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {
// Mixes two 32-bit pixels channel by channel, `f` (0..256) parts of `b`.
Uint32 mix(Uint32 a, Uint32 b, Uint32 f) {
  // Two channels share one multiplication: each product is at most 255 * 256 = 0xff00, so it never
  // carries into its neighbour. The weights sum to 256, so equal inputs come out unchanged and `f`
  // = 256 gives exactly `b`.
  const Uint32 rb = (((a & 0x00ff00ffu) * (256 - f) + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
  const Uint32 ag = (((a >> 8) & 0x00ff00ffu) * (256 - f) + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
  return rb | ag;
}

// Where a window pixel's centre samples the content along one axis: the two content pixels and
// the weight of the second.
struct Tap {
  int first, second;
  Uint32 weight;
};

// `ratio` is window pixels per content pixel. Positions count from `viewStart`, not `from`, so a
// pixel gets the same tap whichever part it is copied in.
std::vector<Tap> taps(int from, int count, int viewStart, float ratio, int contentSize) {
  std::vector<Tap> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = from; i < from + count; ++i) {
    // Pixel centres are matched, hence the two halves. At ratio 2, window pixel 1 gives 1.5 / 2 -
    // 0.5 = 0.25: content pixels 0 and 1, weight 64. Pixel 0 would give -0.25 and is clamped to 0.
    const float u = std::clamp((static_cast<float>(i - viewStart) + 0.5f) / ratio - 0.5f, 0.f,
                               static_cast<float>(contentSize - 1));
    const int first = static_cast<int>(u);
    // On the last content pixel `second` repeats `first`, which keeps the read inside the content.
    out.push_back({first, std::min(first + 1, contentSize - 1),
                   static_cast<Uint32>(std::lround((u - static_cast<float>(first)) * 256))});
  }
  return out;
}

// The alpha mask is left out, so formats differing only in alpha still count as the same.
bool sameLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
  return a->BytesPerPixel == 4 && b->BytesPerPixel == 4 && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
         a->Bmask == b->Bmask;
}

// Fills `out` (the part's size, the content's layout) with the part of the scaled content.
void scaled(SDL_Surface* content, const Letterbox& box, const SDL_Rect& part, SDL_Surface* out, int outX, int outY) {
  const float rx = static_cast<float>(box.view.w) / static_cast<float>(box.contentW);
  const float ry = static_cast<float>(box.view.h) / static_cast<float>(box.contentH);
  const auto columns = taps(part.x, part.w, box.view.x, rx, box.contentW);
  const auto rows = taps(part.y, part.h, box.view.y, ry, box.contentH);
  const auto* src = static_cast<const Uint8*>(content->pixels);
  for (int j = 0; j < part.h; ++j) {
    const Tap& row = rows[static_cast<std::size_t>(j)];
    const auto* top = reinterpret_cast<const Uint32*>(src + static_cast<std::ptrdiff_t>(row.first) * content->pitch);
    const auto* bottom = reinterpret_cast<const Uint32*>(src + static_cast<std::ptrdiff_t>(row.second) * content->pitch);
    // Pitch counts bytes while `outX` counts pixels, so the offset is added after the cast. Writes
    // are not clipped: the part must fit in `out`.
    auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) +
                                          static_cast<std::ptrdiff_t>(outY + j) * out->pitch) + outX;
    for (int i = 0; i < part.w; ++i) {
      const Tap& c = columns[static_cast<std::size_t>(i)];
      dst[i] = mix(mix(top[c.first], top[c.second], c.weight), mix(bottom[c.first], bottom[c.second], c.weight),
                   row.weight);
    }
  }
}
}  // namespace

Letterbox::Letterbox(int contentWidth, int contentHeight, int windowW, int windowH)
    : contentW(contentWidth), contentH(contentHeight) {
  // The tighter axis decides. Content of 960x640 in a 1280x720 window gets min(1.333, 1.125) =
  // 1.125, so the view is 1080x720 at x = 100, y = 0.
  scale = std::min(static_cast<float>(windowW) / static_cast<float>(contentW),
                   static_cast<float>(windowH) / static_cast<float>(contentH));
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(contentW) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(contentH) * scale)));
  view = {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

Point Letterbox::toContent(Point p) const {
  // Divides by the rounded view size rather than using `scale`, which makes it the inverse of
  // `toWindow`. A point on a bar gives coordinates outside the content.
  return {(p.x - static_cast<float>(view.x)) * static_cast<float>(contentW) / static_cast<float>(view.w),
          (p.y - static_cast<float>(view.y)) * static_cast<float>(contentH) / static_cast<float>(view.h)};
}

Point Letterbox::toWindow(Point p) const {
  return {static_cast<float>(view.x) + p.x * static_cast<float>(view.w) / static_cast<float>(contentW),
          static_cast<float>(view.y) + p.y * static_cast<float>(view.h) / static_cast<float>(contentH)};
}

SDL_Rect Letterbox::windowArea(const Bounds& area) const {
  // A window pixel mixes the two content pixels round its centre: one more on each side.
  const Point a = toWindow({area.xMin - 1, area.yMin - 1}), b = toWindow({area.xMax + 1, area.yMax + 1});
  // Rounds outwards, then cuts to the view so the bars are never included. An area wholly outside
  // ends with a zero width or height, which `copy` skips.
  const int x0 = std::max(view.x, static_cast<int>(std::floor(a.x)));
  const int y0 = std::max(view.y, static_cast<int>(std::floor(a.y)));
  const int x1 = std::min(view.x + view.w, static_cast<int>(std::ceil(b.x)));
  const int y1 = std::min(view.y + view.h, static_cast<int>(std::ceil(b.y)));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void Letterbox::copy(SDL_Surface* content, SDL_Surface* window, const SDL_Rect& part) const {
  if (part.w <= 0 || part.h <= 0) return;
  const bool same = sameLayout(content->format, window->format);
  if (view.w == contentW && view.h == contentH) {
    SDL_Rect from{part.x - view.x, part.y - view.y, part.w, part.h}, to = part;
    if (!same) {
      // Without this, a blit could blend by the content's alpha instead of replacing the window's
      // pixels.
      SDL_SetSurfaceBlendMode(content, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(content, &from, window, &to);
      return;
    }
    // Row by row: several times faster than a blit that converts, for the alpha byte alone.
    if (SDL_MUSTLOCK(window)) SDL_LockSurface(window);
    for (int j = 0; j < part.h; ++j)
      std::memcpy(static_cast<Uint8*>(window->pixels) + static_cast<std::ptrdiff_t>(to.y + j) * window->pitch + to.x * 4,
                  static_cast<const Uint8*>(content->pixels) + static_cast<std::ptrdiff_t>(from.y + j) * content->pitch +
                      from.x * 4,
                  static_cast<std::size_t>(part.w) * 4);
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    return;
  }
  if (same) {
    if (SDL_MUSTLOCK(window)) SDL_LockSurface(window);
    scaled(content, *this, part, window, part.x, part.y);
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    return;
  }
  // Another pixel layout: scaled in the content's, then converted.
  SDL_Surface* piece = SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, content->format->format);
  if (!piece) return;
  // Filtering before converting lets `mix` read both inputs in one layout; the piece holds only
  // the part, so it is filled from 0, 0.
  scaled(content, *this, part, piece, 0, 0);
  SDL_SetSurfaceBlendMode(piece, SDL_BLENDMODE_NONE);
  SDL_Rect to = part;
  SDL_BlitSurface(piece, nullptr, window, &to);
  SDL_FreeSurface(piece);
}

}  // namespace platform
