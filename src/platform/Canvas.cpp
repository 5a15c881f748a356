/*
 * Sets up an SDL software renderer over a 32-bit surface and draws through a Painter, presenting
 * only when something was drawn.
 */
#include "Canvas.hpp"

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "Painter.hpp"
#include "Runtime.hpp"

namespace platform {

Canvas::Canvas(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    const std::string err = SDL_GetError();
    // The destructor does not run when the constructor throws, so the surface is freed here.
    if (surface_) SDL_FreeSurface(surface_);
    throw std::runtime_error("cannot make a picture of the screen: " + err);
  }
  painter_ = std::make_unique<Painter>(renderer_);
}

Canvas::~Canvas() {
  // The painter uses the renderer, so it goes first.
  painter_.reset();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
}

Damage Canvas::paint(Runtime& rt) {
  Damage drawn = rt.draw(*painter_, true);
  if (!drawn.empty()) SDL_RenderPresent(renderer_);
  return drawn;
}

}  // namespace platform
