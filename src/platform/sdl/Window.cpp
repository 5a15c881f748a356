#include "Window.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

#include "../Canvas.hpp"
#include "../Painter.hpp"
#include "Letterbox.hpp"

namespace platform {

struct Window::Impl {
  SDL_Window* window = nullptr;
  std::optional<std::pair<int, int>> resized;  // the last size the player gave the window
  float contentW = 0, contentH = 0;
  // With a graphics card: the accelerated renderer, letterboxed by SDL, drawn whole whenever
  // anything changed (its pixels do not last from one frame to the next).
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Painter> painter;
  // Without one: the content drawn in software at its own size, where it changed, and copied
  // (scaled to fit) into the window's own surface, again only where it changed.
  std::unique_ptr<Canvas> canvas;
  bool presentAll = true;  // the window's surface is new or was shown again: copy all of it
  std::weak_ptr<TextField> editing;  // the field the IME is open for
  SDL_Rect inputRect{};
  // The frame clock, kept across the runs of a script's waits.
  using clock = std::chrono::steady_clock;
  bool started = false;
  clock::time_point start, last;
  std::int64_t wallStart = 0;
  double appMs = 0;  // stands still while suspended
  double nextFrame = 0;

  // The software path's letterbox in window pixels for pointer positions and the IME, and
  // window pixels per window coordinate.
  Letterbox letterbox(float& pixelsPerPoint) const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    pixelsPerPoint = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.f;
    return Letterbox(static_cast<int>(contentW), static_cast<int>(contentH), std::max(1, pw), std::max(1, ph));
  }

  // Content coordinates of a pointer position: SDL maps them for its renderer; the software
  // path maps them itself.
  Point toContent(int x, int y) const {
    if (!canvas) return {static_cast<float>(x), static_cast<float>(y)};
    float ratio = 1;
    const Letterbox box = letterbox(ratio);
    return box.toContent({static_cast<float>(x) * ratio, static_cast<float>(y) * ratio});
  }

  // Window coordinates of a content position.
  Point toWindow(Point content) const {
    if (!canvas) {
      int x = 0, y = 0;
      SDL_RenderLogicalToWindow(renderer, content.x, content.y, &x, &y);
      return {static_cast<float>(x), static_cast<float>(y)};
    }
    float ratio = 1;
    const Point p = letterbox(ratio).toWindow(content);
    return {p.x / ratio, p.y / ratio};
  }

  // Shows the canvas where it was drawn (or all of it when the surface needs it).
  void present(const Damage& drawn) {
    // SDL makes the surface again at the window's new size when it was resized.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const Letterbox box(static_cast<int>(contentW), static_cast<int>(contentH), surface->w, surface->h);
    if (presentAll || drawn.full) {
      if (presentAll) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the bars
      box.copy(canvas->surface(), surface, box.view);
      SDL_UpdateWindowSurface(window);
      presentAll = false;
      return;
    }
    std::vector<SDL_Rect> parts;
    for (const Bounds& area : drawn.areas) {
      parts.push_back(box.windowArea(area));
      box.copy(canvas->surface(), surface, parts.back());
    }
    SDL_UpdateWindowSurfaceRects(window, parts.data(), static_cast<int>(parts.size()));
  }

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
    const Point p0 = toWindow({b.xMin, b.yMin}), p1 = toWindow({b.xMax, b.yMax});
    const SDL_Rect rect{static_cast<int>(p0.x), static_cast<int>(p0.y), static_cast<int>(p1.x - p0.x),
                        static_cast<int>(p1.y - p0.y)};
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
  // The size the player left the window at, within the screen; else the content fitted to it.
  int width = static_cast<int>(W * scale), height = static_cast<int>(H * scale);
  if (const auto& size = rt.settings().windowSize) {
    width = std::clamp(size->first, 160, std::max(160, usable.w));
    height = std::clamp(size->second, 160, std::max(160, usable.h));
  }
  impl_->window = SDL_CreateWindow("solvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl_->window) {
    const std::string err = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    delete impl_;
    throw std::runtime_error("cannot open a window: " + err);
  }
  impl_->contentW = W;
  impl_->contentH = H;
  const std::string& choice = rt.settings().renderer;
  if (choice == "accelerated" || (choice == "auto" && hasGraphicsCard()))
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  std::string failure;
  if (impl_->renderer) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Letterbox: the whole content stays visible, bars where the aspect differs.
    SDL_RenderSetLogicalSize(impl_->renderer, static_cast<int>(W), static_cast<int>(H));
    impl_->painter = std::make_unique<Painter>(impl_->renderer);
  } else {
    // The window's own surface in the X server's format, with no renderer of SDL's behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    try {
      if (!SDL_GetWindowSurface(impl_->window)) throw std::runtime_error(SDL_GetError());
      impl_->canvas = std::make_unique<Canvas>(static_cast<int>(W), static_cast<int>(H));
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) {
    SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    delete impl_;
    throw std::runtime_error("cannot draw in the window: " + failure);
  }
  // SDL starts text input with the window; the IME opens only while a field is focused.
  SDL_StopTextInput();
}

Window::~Window() {
  if (impl_->resized)
    Settings::remember(rt_.settings().file, "window_size",
                       {{"width", impl_->resized->first}, {"height", impl_->resized->second}});
  impl_->painter.reset();
  impl_->canvas.reset();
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
      if (e.button.button == SDL_BUTTON_LEFT) {
        const Point p = impl_->toContent(e.button.x, e.button.y);
        rt_.pointerDown(p.x, p.y);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.state & SDL_BUTTON_LMASK) {
        const Point p = impl_->toContent(e.motion.x, e.motion.y);
        rt_.pointerMove(p.x, p.y);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        const Point p = impl_->toContent(e.button.x, e.button.y);
        rt_.pointerUp(p.x, p.y);
      }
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
      } else if (!e.key.repeat) {
        const SDL_Keycode key = e.key.keysym.sym;
        const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
        if (key == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
          const bool full = SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(impl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (enter) {
          rt_.keyDown("enter");
        } else if (key == SDLK_SPACE) {
          rt_.keyDown("space");
        } else if (key == SDLK_ESCAPE) {
          rt_.keyDown("escape");
        } else if (key >= SDLK_a && key <= SDLK_z) {
          rt_.keyDown(std::string(1, static_cast<char>(key)));
        }
      }
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.y != 0) rt_.wheel(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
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
      // A size the player chose (not the fullscreen one) is remembered when the window closes.
      if (e.window.event == SDL_WINDOWEVENT_RESIZED && !(SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP))
        impl_->resized = std::pair{e.window.data1, e.window.data2};
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED) {
        impl_->presentAll = true;
        if (impl_->painter) impl_->painter->invalidate();
        rt_.markDirty();
      }
      break;
    default:
      break;
  }
}

void Window::run(const std::function<void()>& afterFrame) { loop(std::nullopt, afterFrame); }

void Window::advance(double ms) {
  const double realMs = impl_->started ? std::chrono::duration<double, std::milli>(Impl::clock::now() - impl_->start).count() : 0;
  loop(realMs + ms, {});
}

void Window::loop(std::optional<double> untilMs, const std::function<void()>& afterFrame) {
  using clock = Impl::clock;
  Impl& w = *impl_;
  if (!w.started) {
    w.started = true;
    w.start = w.last = clock::now();
    w.wallStart = rt_.wallMillis();
  }
  constexpr double kIdleMs = 1000;  // a still screen wakes at least this often
  while (!rt_.exitRequested()) {
    w.followFocus(rt_.native);
    const double realMs = std::chrono::duration<double, std::milli>(clock::now() - w.start).count();
    if (untilMs && realMs >= *untilMs) return;
    // Frames stay on the 60 Hz grid, but a still screen sleeps until its next timer, tween or
    // spinner step or input instead of waking every frame.
    double wakeMs = w.nextFrame;
    if (auto wake = rt_.nextWake(); !rt_.suspended())
      wakeMs = std::max(w.nextFrame, realMs + std::min(kIdleMs, wake ? *wake - w.appMs : kIdleMs));
    else
      wakeMs = realMs + kIdleMs;
    if (untilMs) wakeMs = std::min(wakeMs, *untilMs);
    SDL_Event e;
    bool input = false;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(std::max(0.0, wakeMs - realMs))))) {
      input = true;
      handle(&e);
      while (SDL_PollEvent(&e)) handle(&e);
    }
    const auto t = clock::now();
    const double nowMs = std::chrono::duration<double, std::milli>(t - w.start).count();
    if (nowMs < w.nextFrame || (!input && nowMs < wakeMs)) continue;
    if (!rt_.suspended()) w.appMs += std::chrono::duration<double, std::milli>(t - w.last).count();
    w.last = t;
    w.nextFrame = std::max(w.nextFrame + Runtime::kFrameMs, nowMs);
    rt_.setClock(w.appMs, w.wallStart + static_cast<std::int64_t>(nowMs));
    rt_.stepFrame();
    if (!rt_.dirty() || rt_.suspended()) continue;
    if (w.canvas) {
      const Damage drawn = w.canvas->paint(rt_);
      if (drawn.empty() && !w.presentAll) continue;
      w.present(drawn);
    } else {
      if (rt_.draw(*w.painter, false).empty()) continue;
      SDL_RenderPresent(w.renderer);
    }
    if (afterFrame) afterFrame();
  }
}

bool Window::screenshot(const std::filesystem::path& file) {
  if (impl_->canvas) return savePicture(impl_->canvas->surface(), file);
  // Read in output pixels: the letterboxed content area, found as the logical size places it.
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh) != 0) return false;
  const Letterbox box(static_cast<int>(impl_->contentW), static_cast<int>(impl_->contentH), ow, oh);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, box.view.w, box.view.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_RenderSetLogicalSize(impl_->renderer, 0, 0);
  const bool ok = SDL_RenderReadPixels(impl_->renderer, &box.view, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                                       surface->pitch) == 0 &&
                  savePicture(surface, file);
  SDL_RenderSetLogicalSize(impl_->renderer, static_cast<int>(impl_->contentW), static_cast<int>(impl_->contentH));
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace platform
