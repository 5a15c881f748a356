#include "Headless.hpp"

#include <SDL.h>

#include <cmath>

#include "../Painter.hpp"

namespace platform {

Headless::Headless(Runtime& rt) : rt_(rt), startWall_(rt.wallMillis()) { rt_.setClock(0, startWall_); }

Headless::~Headless() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void Headless::frame() {
  virtualMs_ += Runtime::kFrameMs;
  if (!rt_.suspended()) {
    ++frames_;
    appMs_ = static_cast<double>(frames_) * Runtime::kFrameMs;
  }
  rt_.setClock(appMs_, startWall_ + static_cast<std::int64_t>(std::floor(virtualMs_)));
  rt_.stepFrame();
}

void Headless::advance(double ms) {
  const double end = virtualMs_ + ms;
  while (virtualMs_ + Runtime::kFrameMs <= end + 1e-6 && !rt_.exitRequested()) frame();
}

bool Headless::runUntil(const std::function<bool()>& done, double limitMs) {
  const double end = virtualMs_ + limitMs;
  while (!done()) {
    if (virtualMs_ >= end || rt_.exitRequested()) return false;
    frame();
  }
  return true;
}

void Headless::draw() {
  if (!surface_) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(rt_.display.width()),
                                              static_cast<int>(rt_.display.height()), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) return;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) return;
    painter_ = std::make_unique<Painter>(renderer_);
  }
  if (!painter_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  rt_.draw(*painter_);
  SDL_RenderPresent(renderer_);
  rt_.frameDrawn();
}

bool Headless::screenshot(const std::filesystem::path& file) {
  draw();
  return surface_ && painter_ && savePicture(surface_, file);
}

}  // namespace platform
