#pragma once
// Where the content sits in a window of another size: scaled to fit whole, centred, with black
// bars where the shapes differ; and the copy of the content's pixels into the window.
#include <SDL.h>

#include "../Geometry.hpp"

namespace platform {

struct Letterbox {
  Letterbox() = default;
  Letterbox(int contentW, int contentH, int windowW, int windowH);

  float scale = 1;
  SDL_Rect view{};  // the content's place in the window, in window pixels
  int contentW = 0, contentH = 0;

  Point toContent(Point window) const;
  Point toWindow(Point content) const;
  // The window pixels whose colour depends on the content pixels in `area`.
  SDL_Rect windowArea(const Bounds& area) const;
  // Copies the content into `part` of the view (window pixels), filtered when scaled. Each window
  // pixel depends on the content alone, so a part copied again alone comes out exactly as in a
  // copy of the whole. Both surfaces are 32-bit with 8-bit channels in the same places.
  void copy(SDL_Surface* content, SDL_Surface* window, const SDL_Rect& part) const;
};

}  // namespace platform
