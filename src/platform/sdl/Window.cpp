#include "Window.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "../Painter.hpp"

namespace platform {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  Painter* painter = nullptr;
  bool software = false;  // draws into the window's own surface, which keeps its pixels
  std::weak_ptr<TextField> editing;  // the field the IME is open for
  SDL_Rect inputRect{};

  // Keeps the IME open exactly while a field is focused, placed at the field on screen (it may
  // move while editing, and the window may be resized).
  void followFocus(NativeUI& native) {
    TextField* field = native.focusedTextField();
    if (editing.lock().get() != field) {
      if (SDL_IsTextInputActive()) SDL_StopTextInput();
      editing = field ? field->weak_from_this() : std::weak_ptr<TextField>();
      inputRect = {};
    }
    if (!field) return;
    const Bounds b = field->bounds();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    SDL_RenderLogicalToWindow(renderer, b.xMin, b.yMin, &x0, &y0);
    SDL_RenderLogicalToWindow(renderer, b.xMax, b.yMax, &x1, &y1);
    const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    if (rect.x != inputRect.x || rect.y != inputRect.y || rect.w != inputRect.w || rect.h != inputRect.h) {
      SDL_SetTextInputRect(&rect);
      inputRect = rect;
    }
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
  }
};

namespace {
// A machine without a GPU render node would only emulate OpenGL on the processor, at a high
// cost in memory and time; SDL's own software renderer is far cheaper there.
bool hasGraphicsCard() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return std::filesystem::exists("/dev/nvidia0", ec);
}
}  // namespace

Window::Window(Runtime& rt) : rt_(rt), impl_(new Impl) {
  // The IME shows its own candidate window; long compositions arrive whole.
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    delete impl_;
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  const float W = rt.display.width(), H = rt.display.height();
  SDL_Rect usable{0, 0, static_cast<int>(W), static_cast<int>(H)};
  SDL_GetDisplayUsableBounds(0, &usable);
  const float scale = std::min({1.f, (static_cast<float>(usable.h) - 60) / H, static_cast<float>(usable.w) / W});
  impl_->window = SDL_CreateWindow("solvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(W * scale), static_cast<int>(H * scale),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl_->window) {
    const std::string err = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    delete impl_;
    throw std::runtime_error("cannot open a window: " + err);
  }
  const std::string& choice = rt.settings().renderer;
  if (choice == "accelerated" || (choice == "auto" && hasGraphicsCard()))
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!impl_->renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    impl_->software = true;
  }
  if (!impl_->renderer) {
    const std::string err = SDL_GetError();
    SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    delete impl_;
    throw std::runtime_error("cannot draw in the window: " + err);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Letterbox: the whole content stays visible, bars where the aspect differs.
  SDL_RenderSetLogicalSize(impl_->renderer, static_cast<int>(W), static_cast<int>(H));
  impl_->painter = new Painter(impl_->renderer);
  // SDL starts text input with the window; the IME opens only while a field is focused.
  SDL_StopTextInput();
}

Window::~Window() {
  delete impl_->painter;
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  delete impl_;
}

void Window::handle(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  switch (e.type) {
    case SDL_QUIT:
      rt_.requestExit();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) rt_.pointerDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.state & SDL_BUTTON_LMASK) rt_.pointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) rt_.pointerUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_KEYDOWN:
      if (TextField* field = rt_.native.focusedTextField()) {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
          field->submit();
        else if (key == SDLK_BACKSPACE)
          field->deleteBackward();
        else if (key == SDLK_ESCAPE && !field->composing())  // while composing it cancels the composition
          rt_.native.focusTextField(nullptr);
        rt_.markDirty();
      }
      break;
    case SDL_TEXTINPUT:
      if (TextField* field = rt_.native.focusedTextField()) {
        field->insertText(e.text.text);
        rt_.markDirty();
      }
      break;
    case SDL_TEXTEDITING:
      if (TextField* field = rt_.native.focusedTextField()) {
        field->setComposition(e.edit.text);
        rt_.markDirty();
      }
      break;
    case SDL_TEXTEDITING_EXT:
      if (TextField* field = rt_.native.focusedTextField()) {
        field->setComposition(e.editExt.text);
        rt_.markDirty();
      }
      SDL_free(e.editExt.text);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) rt_.suspend();
      if (e.window.event == SDL_WINDOWEVENT_RESTORED) rt_.resume();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) rt_.loseFocus();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) rt_.gainFocus();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        rt_.markDirty();
      break;
    default:
      break;
  }
}

void Window::run(const std::function<void()>& afterFrame) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const std::int64_t wallStart = rt_.wallMillis();
  double appMs = 0;  // stands still while suspended
  auto last = clock::now();
  double nextFrame = 0;
  constexpr double kIdleMs = 1000;  // a still screen wakes at least this often
  while (!rt_.exitRequested()) {
    impl_->followFocus(rt_.native);
    const double realMs = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    // Frames stay on the 60 Hz grid, but a still screen sleeps until its next timer, spinner
    // step or input instead of waking every frame.
    double wakeMs = nextFrame;
    if (auto wake = rt_.nextWake(); !rt_.suspended())
      wakeMs = std::max(nextFrame, realMs + std::min(kIdleMs, wake ? *wake - appMs : kIdleMs));
    else
      wakeMs = realMs + kIdleMs;
    SDL_Event e;
    bool input = false;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(std::max(0.0, wakeMs - realMs))))) {
      input = true;
      handle(&e);
      while (SDL_PollEvent(&e)) handle(&e);
    }
    const auto t = clock::now();
    const double nowMs = std::chrono::duration<double, std::milli>(t - start).count();
    if (nowMs < nextFrame || (!input && nowMs < wakeMs)) continue;
    if (!rt_.suspended()) appMs += std::chrono::duration<double, std::milli>(t - last).count();
    last = t;
    nextFrame = std::max(nextFrame + Runtime::kFrameMs, nowMs);
    rt_.setClock(appMs, wallStart + static_cast<std::int64_t>(nowMs));
    rt_.stepFrame();
    if (!rt_.dirty() || rt_.suspended()) continue;
    // The software renderer keeps its pixels, so when only a spinner stepped just its area is
    // drawn again.
    const Bounds damage = impl_->software ? rt_.damage() : Bounds{};
    SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
    if (!damage.empty()) {
      const SDL_Rect clip{static_cast<int>(std::floor(damage.xMin)) - 1, static_cast<int>(std::floor(damage.yMin)) - 1,
                          static_cast<int>(std::ceil(damage.width())) + 2, static_cast<int>(std::ceil(damage.height())) + 2};
      SDL_RenderSetClipRect(impl_->renderer, &clip);
      SDL_RenderFillRect(impl_->renderer, &clip);
    } else {
      SDL_RenderClear(impl_->renderer);
    }
    rt_.draw(*impl_->painter, !damage.empty());
    SDL_RenderPresent(impl_->renderer);
    SDL_RenderSetClipRect(impl_->renderer, nullptr);
    if (afterFrame) afterFrame();
  }
}

}  // namespace platform
