#pragma once
// The player's little figure: it idles (two frames taking turns) and wanders between random
// points of the screen at a walking pace, pausing a moment at each.
#include <functional>
#include <memory>
#include <optional>

#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class charge_avatar {
 public:
  static constexpr double kSpeed = 100;  // units per second
  static constexpr double kIdleMs = 500, kWalkMs = 50;

  struct Point {
    std::optional<float> x, y;
  };
  using Done = std::function<void()>;

  explicit charge_avatar(App& app) : app_(app) {}
  ~charge_avatar();
  charge_avatar(const charge_avatar&) = delete;
  charge_avatar& operator=(const charge_avatar&) = delete;

  // Builds the figure at the centre of the screen in `parent` (its feet on the group's origin),
  // starts it and returns its group.
  std::shared_ptr<platform::Group> create(platform::Group& parent);
  // The idle loop from 500 ms on, and a move to `to` (a random point when not given).
  void activate(std::optional<Point> to = std::nullopt);
  // The idle loop stops; frame 1 shows alone.
  void deactivate();
  // To `to` (a random point when not given) in `ms` (by default at the walking pace), then `done`
  // and `stop`. Nothing once the figure has gone.
  void move(std::optional<Point> to = std::nullopt, std::optional<double> ms = std::nullopt, Done done = nullptr);
  // The same walking: `to` must give both x and y (a programming error otherwise).
  void move_to_target(const Point& to, std::optional<double> ms = std::nullopt, Done done = nullptr);
  // At the end of a move: the idle frame, then after 1 to 1000 ms off again to a random point.
  void stop();
  // The move under way ends where the figure stands.
  void cancel();
  void destroy();

  // Its group: frames 1 to 4 are its children in that order.
  const std::shared_ptr<platform::Group>& group() const { return group_; }

 private:
  bool onScreen() const { return group_ && !group_->removed(); }
  void walkTo(float x, float y, std::optional<double> ms, Done done);
  // Ends every loop, pause and move; the group stays.
  void halt();

  App& app_;
  std::shared_ptr<platform::Group> group_;
  platform::ObjectPtr frames_[4];
  // The frame loop (idle or walking), its delayed start or the pause after a move, and the move.
  platform::Connection loop_, pending_, move_;
};

}  // namespace game
