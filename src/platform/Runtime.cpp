/*
 * Drives the platform services from a clock that the caller sets, and keeps a dirty flag that says
 * whether the screen needs drawing. For each frame the caller sets the clock, stepFrame advances
 * network, timers, transitions, physics and frame listeners to that time, and draw clears the flag
 * and paints. nextWake tells when the next step is due. Pointer input goes to the focused object
 * first, then to the objects under the point, the native layer ahead of the stage.
 */
#include "Runtime.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <thread>

#include "DesktopNotification.hpp"
#include "Painter.hpp"

namespace platform {

namespace {

std::uint64_t seedFrom(const Settings& s) {
  if (s.seed) return *s.seed;
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// A hidden or fully transparent object ends the search for its whole subtree, so a started spinner
// inside a hidden group does not count as running.
bool spinning(const DisplayObject& o) {
  if (!o.isVisible || o.alpha <= 0) return false;
  if (o.kind() == Kind::Spinner) return static_cast<const Spinner&>(o).started();
  if (o.kind() != Kind::Group) return false;
  const auto& children = static_cast<const Group&>(o).children();
  return std::any_of(children.begin(), children.end(), [](const ObjectPtr& c) { return spinning(*c); });
}
}  // namespace

// In a seeded run both generators start from the one seed; the XOR gives them different sequences,
// and drawing from one leaves the other where it was. The web views get a function instead of the
// transport itself, so http_ is read only when they ask for it.
Runtime::Runtime(const Settings& settings)
    : settings_(settings),
      fonts_(settings.fontRegular, settings.fontBold),
      display(fonts_, log, kContentWidth, settings.contentHeight),
      scenes(display, transitions),
      native(display, trace),
      webViews(display, trace, [this]() -> HttpTransport& { return *http_; }),
      files(settings.documents, settings.temporary, settings.resources),
      random(seedFrom(settings)),
      bookkeeping(seedFrom(settings) ^ 0x9e3779b97f4a7c15ULL),
      http_(std::make_unique<CurlTransport>(trace)) {
  // The recording audio reads the time through a function, so it sees the clock as it stands at
  // each call.
  if (settings.headless) audio_ = std::make_unique<RecordingAudio>(log, trace, [this] { return appMs_; });
  else audio_ = std::make_unique<MixerAudio>(log, trace);
  SDL_SetMainReady();
  IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
  if (settings.trace) trace.enable(std::cout);
  wallMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Runtime::~Runtime() { IMG_Quit(); }

// No other method moves the clock, so everything done between two calls happens at the same time.
void Runtime::setClock(double appMs, std::int64_t wallMs) {
  appMs_ = appMs;
  wallMs_ = wallMs;
}

Connection Runtime::addFrameListener(std::function<void(double)> fn) { return frame_.add(std::move(fn)); }

Connection Runtime::addSystemListener(std::function<void(SystemEvent)> fn) { return system_.add(std::move(fn)); }

// Returns whether the state flipped. A repeated call leaves no trace line and sends no event. The
// state is set before the listeners run, so they already see the new value.
bool Runtime::change(bool& state, bool to, const char* line, SystemEvent e) {
  if (state == to) return false;
  state = to;
  trace.line(line);
  system_.each([e](auto& fn) { fn(e); });
  return true;
}

void Runtime::suspend() { change(suspended_, true, "system suspend", SystemEvent::Suspend); }

void Runtime::resume() {
  if (change(suspended_, false, "system resume", SystemEvent::Resume)) dirty_ = true;
}

void Runtime::loseFocus() { change(unfocused_, true, "system focus-lost", SystemEvent::FocusLost); }

void Runtime::gainFocus() { change(unfocused_, false, "system focus-gained", SystemEvent::FocusGained); }

void Runtime::requestExit() {
  if (exit_) return;
  // Set before the listeners run, so one that asks for exit again returns at once.
  exit_ = true;
  system_.each([](auto& fn) { fn(SystemEvent::Exit); });
}

void Runtime::stepFrame() {
  if (suspended_) return;
  const std::size_t before = http_->inFlight();
  http_->pump(appMs_);
  bool changed = http_->inFlight() != before;
  // The tick stands before the `||` here and below: the other way round, an earlier change would
  // skip the call.
  changed = timers.tick(appMs_) || changed;
  changed = transitions.tick(appMs_) || changed;
  changed = physics.step() || changed;
  if (!frame_.empty()) {
    // A frame listener counts as a change whatever it does, so the screen is redrawn at each step
    // while one is registered.
    changed = true;
    frame_.each([this](auto& fn) { fn(appMs_); });
  }
  if (spinnerRunning()) {
    // Appearance changes only from one whole step to the next, so frames within the same step need
    // no redraw.
    const long long step = static_cast<long long>(appMs_ / Spinner::kStepMs);
    changed = changed || step != lastSpinnerStep_;
    lastSpinnerStep_ = step;
  }
  if (changed) dirty_ = true;
}

bool Runtime::spinnerRunning() const { return spinning(*display.stagePtr()) || spinning(*native.layer()); }

// The present time means step again at once; an empty result means that nothing is due until
// something from outside, such as input, arrives.
std::optional<double> Runtime::nextWake() const {
  if (dirty() || physics.awake() || !frame_.empty() || http_->inFlight() > 0) return appMs_;
  std::optional<double> wake = timers.nextDue();
  auto sooner = [&wake](std::optional<double> at) {
    if (at && (!wake || *at < *wake)) wake = at;
  };
  sooner(transitions.nextChange());
  // The start of the next step: if a step were 100 ms, 250 would give 300, and exactly 300 would
  // give 400, never the present moment.
  if (spinnerRunning()) sooner((std::floor(appMs_ / Spinner::kStepMs) + 1) * Spinner::kStepMs);
  return wake;
}

// A new press skips the focused object; later phases reach it first and go on to the hit objects
// only if it does not handle them. Focus is released after the dispatch, so its owner still
// receives the end of the touch. The result is true when anything lies under the point, even if no
// object handled the event.
bool Runtime::touch(TouchPhase phase, float x, float y) {
  dirty_ = true;
  TouchEvent e{phase, x, y, pressAt_.x, pressAt_.y, nullptr};
  if (phase != TouchPhase::Began) {
    if (auto f = display.focus(); f && !f->removed()) {
      e.target = f.get();
      const bool handled = f->dispatchTouch(e);
      if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) display.setFocus(nullptr);
      if (handled) return true;
    }
  }
  const auto hits = hitsAt({x, y});
  for (const auto& h : hits) {
    e.target = h.get();
    if (h->dispatchTouch(e)) break;
  }
  return !hits.empty();
}

std::vector<ObjectPtr> Runtime::hitsAt(Point p) const {
  // The native layer first (alerts, text fields); an open alert keeps every touch to itself.
  auto hits = hitTest(native.layer(), p);
  if (native.capturesInput()) return hits;
  auto stage = hitTest(display.stagePtr(), p);
  hits.insert(hits.end(), stage.begin(), stage.end());
  return hits;
}

bool Runtime::pointerDown(float x, float y) {
  // Set before the dispatch, because touch copies the press position into every event.
  pressAt_ = {x, y};
  pressed_ = true;
  return touch(TouchPhase::Began, x, y);
}

bool Runtime::pointerMove(float x, float y) {
  if (!pressed_) return false;
  return touch(TouchPhase::Moved, x, y);
}

bool Runtime::keyDown(const std::string& key) {
  dirty_ = true;
  // An open alert keeps keys from the listeners. Escape answers it with its number of buttons, so
  // 2 for an alert with two.
  if (native.alertOpen()) return key == "escape" && native.answerAlert(static_cast<int>(native.topAlertButtons().size()));
  return keys_.until([&](auto& fn) { return fn(key); });
}

Connection Runtime::addKeyListener(std::function<bool(const std::string&)> fn) { return keys_.add(std::move(fn)); }

bool Runtime::wheel(float dy) {
  dirty_ = true;
  if (native.alertOpen()) return false;
  return wheel_.until([&](auto& fn) { return fn(dy); });
}

Connection Runtime::addWheelListener(std::function<bool(float)> fn) { return wheel_.add(std::move(fn)); }

bool Runtime::pointerUp(float x, float y) {
  if (!pressed_) return false;
  pressed_ = false;
  bool hit = touch(TouchPhase::Ended, x, y);
  // A tap is a release near the press, measured in a straight line: 3 across and 4 down counts as
  // 5. It follows the Ended event even when that was handled.
  if (std::hypot(x - pressAt_.x, y - pressAt_.y) <= kTapSlop) {
    // A tap anywhere but on a text field ends the editing of the focused one.
    if (native.focusedTextField() && hitTest(native.layer(), {x, y}).empty()) native.focusTextField(nullptr);
    // Looked up afresh, since the handlers of the Ended event may have changed what lies under the
    // point.
    const auto hits = hitsAt({x, y});
    for (const auto& h : hits)
      if (h->dispatchTap(TapEvent{x, y, h.get()})) break;
    hit = hit || !hits.empty();
  }
  return hit;
}

Damage Runtime::draw(Painter& painter, bool keepsPixels) {
  // Cleared before painting, so a change flagged meanwhile still asks for another frame.
  dirty_ = false;
  return painter.paint({&display.stage(), native.layer().get()}, appMs_, keepsPixels);
}

bool Runtime::capture(DisplayObject& obj, const std::filesystem::path& file, const CaptureOptions& options) {
  Bounds b = obj.contentBounds();
  if (options.screenOnly)
    b = {std::max(b.xMin, 0.f), std::max(b.yMin, 0.f), std::min(b.xMax, display.width()),
         std::min(b.yMax, display.height())};
  // Clipping can turn the bounds inside out: an object from x -50 to -10 becomes 0 to -10, a width
  // of -10.
  if (b.empty() || b.width() <= 0 || b.height() <= 0) return false;
  // Rounded up so that a partly covered last pixel is kept: a width of 10.2 gives 11.
  const int w = static_cast<int>(std::ceil(b.width())), h = static_cast<int>(std::ceil(b.height()));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  bool ok = false;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface)) {
    const Color& bg = options.background;
    SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(r);
    {
      // The enclosing block destroys the painter while its renderer still exists.
      Painter p(r);
      const Affine parent = obj.parent() ? obj.parent()->worldTransform() : Affine{};
      // The painter adds the object's own transform, so the base holds only its parents', shifted
      // to put the corner of the bounds at pixel 0,0.
      p.draw(obj, Affine::translate(-b.xMin, -b.yMin) * parent, appMs_);
    }
    // SDL may queue drawing commands; presenting carries them out on the surface before it is
    // saved.
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    ok = savePicture(surface, file);
  }
  SDL_FreeSurface(surface);
  display.forgetPicture(file);
  return ok;
}

bool Runtime::saveToPictures(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  fs::path folder;
  if (settings_.headless) {
    folder = files.dir(Base::Documents) / "Pictures";
  } else {
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    const char* home = std::getenv("HOME");
    // An unset or empty variable falls through to the next choice: the XDG folder as it is, then
    // Pictures under HOME, then Pictures under /tmp.
    folder = (pictures && *pictures ? fs::path(pictures) : fs::path(home && *home ? home : "/tmp") / "Pictures") /
             "solvane";
  }
  const std::string name = file.filename().string();
  std::error_code ec;
  // An error here is not checked, as a missing folder shows up when the write below fails.
  fs::create_directories(folder, ec);
  const auto content = Files::read(file);
  if (!content || !Files::writeAtomic(folder / name, *content)) {
    log.line("cannot copy " + name + " into " + folder.string());
    return false;
  }
  trace.line("photo-library " + name);
  return true;
}

void Runtime::showNotification(const std::string& name, const std::string& text) {
  // Traced before the headless check, so headless runs record the notification without showing it.
  trace.line("notification show " + name);
  if (settings_.headless) return;
  if (!notifier_)
    notifier_ = std::make_unique<DesktopNotifier>([](const std::string& shown) { showDesktopNotification("solvane", shown); });
  notifier_->show(text);
}

void Runtime::openURL(const std::string& url) {
  const bool web = url.starts_with("http://") || url.starts_with("https://");
  trace.line(std::string(web ? "open-url " : "open-url refused ") + urlPath(url));
  if (!web || settings_.headless) return;
  // The address is one argument of its own, never read by a shell.
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // The result is an error number, not -1 with errno; anything but 0 means there is no child to
  // wait for.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log.line("cannot start xdg-open for " + urlPath(url));
    return;
  }
  // Reaped by a detached waiter so no zombie stays behind.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace platform
