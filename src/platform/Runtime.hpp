#pragma once
// The platform runtime: one thread, one clock. It owns the display, timers, transitions, physics,
// scenes, native controls, files and the random generator, and steps them once per 60 Hz frame. A
// backend (headless or window) drives the clock and the frames and feeds input in.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Audio.hpp"
#include "Connection.hpp"
#include "Damage.hpp"
#include "Display.hpp"
#include "Files.hpp"
#include "Fonts.hpp"
#include "Http.hpp"
#include "Log.hpp"
#include "NativeUI.hpp"
#include "Physics.hpp"
#include "Push.hpp"
#include "Random.hpp"
#include "Scenes.hpp"
#include "Settings.hpp"
#include "Timers.hpp"
#include "Trace.hpp"
#include "Transitions.hpp"
#include "UserTimers.hpp"
#include "WebView.hpp"

namespace platform {

class Painter;
class DesktopNotifier;

// Suspend and resume: the app goes to the background and comes back, its clock standing still
// meanwhile. FocusLost and FocusGained: another window came in front of the game's and went (a
// browser the game opened); the game runs on meanwhile.
enum class SystemEvent { Suspend, Resume, Exit, FocusLost, FocusGained };

// How `Runtime::capture` draws: on what, and whether only the part on the screen.
struct CaptureOptions {
  Color background{0, 0, 0, 255};
  bool screenOnly = false;  // cut to the content area (0, 0) to (width, height) of the display
};

class Runtime {
 public:
  static constexpr double kFrameMs = 1000.0 / 60.0;
  static constexpr float kContentWidth = 640;

  explicit Runtime(const Settings& settings);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const Settings& settings() const { return settings_; }
  const DeviceInfo& device() const { return settings_.device; }
  Log log;
  Trace trace;

 private:
  Settings settings_;
  Fonts fonts_;

 public:
  Display display;
  Timers timers;
  Transitions transitions;
  Physics physics;
  SceneLibrary scenes;
  NativeUI native;
  // The web views laid over the game (pages as panels, see WebView.hpp).
  WebViews webViews;
  Files files;
  // Gameplay draws (dolls, grades, timings); a seeded run repeats them.
  Random random;
  // Bookkeeping draws (keys, address suffixes), seeded apart so that they never shift the
  // gameplay draws.
  Random bookkeeping;
  // The push service, and the user's service manager's timers (only traced in headless mode).
  PushService push{trace};
  UserTimers userTimers{trace, !settings_.headless};

  HttpTransport& http() { return *http_; }
  // The sound card in the window, a recording stand-in in headless mode.
  Audio& audio() { return *audio_; }
  // Tests put a scripted transport in place of the real one.
  void setHttp(std::unique_ptr<HttpTransport> transport) { http_ = std::move(transport); }

  // The app clock in milliseconds since start (it stands still while suspended), and the wall
  // clock in milliseconds since the epoch.
  double appMillis() const { return appMs_; }
  std::int64_t wallMillis() const { return wallMs_; }
  std::int64_t now() const { return wallMs_ / 1000; }
  void setClock(double appMs, std::int64_t wallMs);

  // Per-frame callbacks, called after timers, transitions and the physics step with the app clock.
  Connection addFrameListener(std::function<void(double appMs)> fn);
  // Suspend, resume, exit and the window's focus, as they happen.
  Connection addSystemListener(std::function<void(SystemEvent)> fn);
  void suspend();
  void resume();
  bool suspended() const { return suspended_; }
  void loseFocus();
  void gainFocus();
  void requestExit();
  bool exitRequested() const { return exit_; }

  // One frame at the clock already set: network answers, timers, transitions, one physics step,
  // frame callbacks.
  void stepFrame();

  // Pointer input in content coordinates: a press, moves and a release make touch phases and,
  // when the release is near the press, a tap. Each returns whether any object took the touch.
  bool pointerDown(float x, float y);
  bool pointerMove(float x, float y);
  bool pointerUp(float x, float y);
  // Keys by name: "space", "enter", "escape", "f11", letters as "a" … "z". With an alert open,
  // Escape answers its last (cancel) button and other keys do nothing; else the key goes to the
  // key listeners in the order they were added until one takes it. Returns whether one did.
  bool keyDown(const std::string& key);
  Connection addKeyListener(std::function<bool(const std::string& key)> fn);
  // The mouse wheel in notches, positive away from the player (up); to the wheel listeners as
  // the keys go. Nothing while an alert is open.
  bool wheel(float dy);
  Connection addWheelListener(std::function<bool(float dy)> fn);

  // Whether something may have changed on screen since the last draw.
  bool dirty() const { return dirty_; }
  void markDirty() { dirty_ = true; }
  // Draws the stage and the native layer where they changed since the painter's last paint (all
  // of it when the painter's renderer does not keep its pixels); returns what was drawn.
  Damage draw(Painter& painter, bool keepsPixels);
  // When the next frame has work to do (app clock): at once while anything animates every frame
  // (a tween, a moving body, a frame listener) or waits for the network, else the next timer,
  // tween step or spinner step; nothing when all is still.
  std::optional<double> nextWake() const;

  // Opens an http(s) address in the desktop's browser (not in headless mode); every request is
  // traced as "open-url PATH". Other schemes are refused.
  void openURL(const std::string& url);
  // Shows a local notification: traced as "notification show NAME"; on the desktop (not in
  // headless mode) also through the session's notification service, when there is one.
  void showNotification(const std::string& name, const std::string& text);

  // Saves a display object (as shown on the stage) as a PNG or JPG picture file; a picture made
  // from that file afterwards shows the new content.
  bool capture(DisplayObject& obj, const std::filesystem::path& file, const CaptureOptions& options = {});
  // Copies a picture file into the desktop's pictures folder: "solvane" under $XDG_PICTURES_DIR,
  // else under ~/Pictures; in headless mode the documents directory's "Pictures" instead. Traced
  // as "photo-library NAME"; false when it could not be copied.
  bool saveToPictures(const std::filesystem::path& file);

 private:
  bool touch(TouchPhase phase, float x, float y);
  std::vector<ObjectPtr> hitsAt(Point p) const;
  bool spinnerRunning() const;
  // Sets a state the system listeners follow and tells them, once per change.
  bool change(bool& state, bool to, const char* line, SystemEvent e);
  std::unique_ptr<HttpTransport> http_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<DesktopNotifier> notifier_;  // the window's, made with its first notification
  double appMs_ = 0;
  std::int64_t wallMs_ = 0;
  ListenerList<std::function<void(double)>> frame_;
  ListenerList<std::function<void(SystemEvent)>> system_;
  ListenerList<std::function<bool(const std::string&)>> keys_;
  ListenerList<std::function<bool(float)>> wheel_;
  bool suspended_ = false, exit_ = false, dirty_ = true, unfocused_ = false;
  Point pressAt_{};
  bool pressed_ = false;
  long long lastSpinnerStep_ = -1;
};

}  // namespace platform
