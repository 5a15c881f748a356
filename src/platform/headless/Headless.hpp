#pragma once
// The headless backend: a virtual clock that tests and bots advance explicitly, fixed 60 Hz
// frames run as fast as the machine allows, and software rendering to an offscreen canvas
// only when a picture is asked for.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "../Canvas.hpp"
#include "../Runtime.hpp"
#include "../ScriptDriver.hpp"

namespace platform {

class Headless : public ScriptHost {
 public:
  // The virtual wall clock starts at the settings' `clock` when one is given (a reproducible
  // run), else at the real time.
  explicit Headless(Runtime& rt);
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Runs frames until `ms` of virtual time have passed. While suspended only the wall clock moves.
  void advance(double ms) override;
  // Runs frames until `done` holds (checked after each frame) or `limitMs` have passed.
  bool runUntil(const std::function<bool()>& done, double limitMs);
  void frame();
  double elapsed() const { return virtualMs_; }
  // How many requests in flight a test server is holding unanswered on purpose: while every
  // request in flight is one of them, virtual time runs ahead of the wall clock, so the game's
  // time-outs come as they would on a device without waiting them out.
  void heldOnPurpose(std::function<std::size_t()> count) { held_ = std::move(count); }

  // Draws the screen into the offscreen canvas, native controls included: where it changed since
  // the last draw. Returns the canvas (nothing when it cannot be made).
  const Canvas* draw();
  // Draws and saves the screen as PNG (or JPG by its name).
  bool screenshot(const std::filesystem::path& file) override;

 private:
  Runtime& rt_;
  std::int64_t startWall_;
  double virtualMs_ = 0;  // all virtual time, suspension included
  double appMs_ = 0;      // frame time, standing still while suspended
  std::int64_t frames_ = 0;
  bool paced_ = false;
  std::chrono::steady_clock::time_point paceReal_;
  double paceVirtual_ = 0;
  std::function<std::size_t()> held_;
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace platform
