#pragma once
// The window backend: content 640 wide, letterboxed in a resizable window sized to fit the
// screen; the mouse acts as touch; minimising suspends and restoring resumes. It redraws only
// when something on screen may have changed.
#include <functional>

#include "../Runtime.hpp"
#include "../ScriptDriver.hpp"

namespace platform {

class Window : public ScriptHost {
 public:
  // Throws std::runtime_error when no window can be opened.
  explicit Window(Runtime& rt);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Runs frames in real time until the window is closed or the runtime asks to exit.
  // `afterFrame` runs after every frame that was drawn.
  void run(const std::function<void()>& afterFrame = {});
  // Runs frames in real time for `ms`, or until the runtime asks to exit (a script's wait).
  void advance(double ms) override;
  // Saves what the window shows of the content, at the window's resolution.
  bool screenshot(const std::filesystem::path& file) override;

 private:
  void handle(const void* event);
  // Runs frames until the real time since the first frame reaches `untilMs`, or for good.
  void loop(std::optional<double> untilMs, const std::function<void()>& afterFrame);
  Runtime& rt_;
  struct Impl;
  Impl* impl_;
};

}  // namespace platform
