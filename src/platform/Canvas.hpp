#pragma once
// The content drawn in software at its own size into a picture that keeps its pixels: each paint
// draws again only where the screen changed since the last one. The headless backend draws its
// screenshots here, and the window without a graphics card shows it.
#include <memory>

#include "Damage.hpp"

struct SDL_Surface;
struct SDL_Renderer;

namespace platform {

class Painter;
class Runtime;

class Canvas {
 public:
  // Throws std::runtime_error when the picture or its renderer cannot be made.
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // ARGB8888, the content's size.
  SDL_Surface* surface() const { return surface_; }
  // Draws what changed on the runtime's screen; returns what was drawn (nothing: empty).
  Damage paint(Runtime& rt);

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
};

}  // namespace platform
