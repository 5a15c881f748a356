#include "Headless.hpp"

#include <SDL.h>

#include <chrono>
#include <cmath>

#include "../Painter.hpp"

namespace platform {

Headless::Headless(Runtime& rt)
    : rt_(rt), startWall_(rt.settings().clock ? *rt.settings().clock * 1000 : rt.wallMillis()) {
  rt_.setClock(0, startWall_);
}

Headless::~Headless() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void Headless::frame() {
  // While a real request is in flight, virtual time runs no faster than the wall clock, so a
  // slow answer is never outrun by virtual time-outs.
  HttpTransport& http = rt_.http();
  if (http.realTime() && http.inFlight() > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (!paced_) {
      paced_ = true;
      paceReal_ = now;
      paceVirtual_ = virtualMs_;
    }
    const double due = virtualMs_ + Runtime::kFrameMs - paceVirtual_;
    const double real = std::chrono::duration<double, std::milli>(now - paceReal_).count();
    if (real < due) http.wait(static_cast<int>(std::ceil(due - real)));
  } else {
    paced_ = false;
  }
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
}

bool Headless::screenshot(const std::filesystem::path& file) {
  draw();
  return surface_ && painter_ && savePicture(surface_, file);
}

}  // namespace platform
