#include "Headless.hpp"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "../Painter.hpp"

namespace platform {

Headless::Headless(Runtime& rt)
    : rt_(rt), startWall_(rt.settings().clock ? *rt.settings().clock * 1000 : rt.wallMillis()) {
  rt_.setClock(0, startWall_);
}

Headless::~Headless() = default;

void Headless::frame() {
  // While a real request is in flight, virtual time runs no faster than the wall clock, so a
  // slow answer is never outrun by virtual time-outs. In the background no answer is delivered
  // and no time-out runs, so time away passes without waiting.
  HttpTransport& http = rt_.http();
  if (http.realTime() && http.inFlight() > (held_ ? held_() : 0) && !rt_.suspended()) {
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

const Canvas* Headless::draw() {
  try {
    if (!canvas_)
      canvas_ = std::make_unique<Canvas>(static_cast<int>(rt_.display.width()), static_cast<int>(rt_.display.height()));
  } catch (const std::runtime_error& e) {
    rt_.log.line(e.what());
    return nullptr;
  }
  canvas_->paint(rt_);
  return canvas_.get();
}

bool Headless::screenshot(const std::filesystem::path& file) {
  const Canvas* canvas = draw();
  return canvas && savePicture(canvas->surface(), file);
}

}  // namespace platform
