#pragma once
// The window backend: content 640 wide, letterboxed in a resizable window sized to fit the
// screen; the mouse acts as touch; minimising suspends and restoring resumes. It redraws only
// when something on screen may have changed.
#include <functional>

#include "../Runtime.hpp"

namespace platform {

class Window {
 public:
  // Throws std::runtime_error when no window can be opened.
  explicit Window(Runtime& rt);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Runs frames in real time until the window is closed or the runtime asks to exit.
  // `afterFrame` runs after every frame that was drawn.
  void run(const std::function<void()>& afterFrame = {});

 private:
  void handle(const void* event);
  Runtime& rt_;
  struct Impl;
  Impl* impl_;
};

}  // namespace platform
