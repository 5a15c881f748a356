#pragma once
// The bonus roulette's wheel over the tap game's snapshot: a popup with the wheel, its pointer,
// the start area, the stop button and the close mark. The wheel is a body in a physics world
// with no gravity and no damping: one torque sets it turning, two more bring it to rest after
// random delays, and the prize under the pointer is asked of `roulette_model` there.
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class roulette : public EventObject {
 public:
  // The events it sends: a control's tap (`value` "play", "stop" or "back"), and the end of a
  // wheel's opening.
  static constexpr const char* kTapEvent = "roulette-tapEventListener";
  static constexpr const char* kCreateFinishEvent = "roulette-create-finish";

  // The spin's torques, which sum to nothing: the first sets the wheel turning backwards, the
  // second slows it, the third brings it to rest.
  static constexpr float kSpinTorque = -10'800'000;
  static constexpr float kSlowTorque = 6'000'000;
  static constexpr float kRestTorque = 4'800'000;
  // Each of the two waits of a stop is drawn from this range (ms).
  static constexpr long long kShortestWaitMs = 1000, kLongestWaitMs = 2000;
  static constexpr const char* kImages = "Module/roulette/Images/";
  // The tap game's snapshot in the temporary directory.
  static constexpr const char* kSnapshot = "charge.jpg";

  class wheel;

  explicit roulette(App& app) : app_(app) {}
  std::unique_ptr<wheel> new_();

 private:
  App& app_;
};

class roulette::wheel {
 public:
  wheel(App& app, roulette& module) : app_(app), module_(module) {}
  wheel(const wheel&) = delete;
  wheel& operator=(const wheel&) = delete;

  // Starts the physics world with no gravity, builds the screen in `parent` and opens it; the
  // controls answer and the wheel becomes a body once it is open ("roulette-create-finish").
  std::shared_ptr<platform::Group> show(platform::Group& parent);
  // Sets the wheel turning; only when no spin and no stop is under way. Whether it started.
  bool play();
  // Asks for the stop; only while turning and no stop is under way. Whether it was taken.
  bool stop();
  // Stops the physics world (the wheel with it) and closes the screen; a spin under way pays
  // nothing.
  void remove();

  bool is_playing = false;  // a spin is under way
  bool is_stoping = true;   // no stop is under way

  // The wheel's picture: its rotation is what the prize is read from.
  const std::shared_ptr<platform::Image>& picture() const { return wheel_; }

 private:
  void build(platform::Group& root);
  void control(const platform::ObjectPtr& obj, const char* value);
  void slow();
  void rest();
  void showing(bool turning);
  long long wait();

  App& app_;
  roulette& module_;
  std::shared_ptr<platform::Group> root_, group_;
  std::shared_ptr<platform::Rect> filter_, playArea_;
  std::shared_ptr<platform::Image> wheel_, stop_;
  bool open_ = false;
  platform::Connections held_;
};

}  // namespace game
