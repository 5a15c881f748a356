#pragma once
// The helper walker of the tap game: a figure that walks in from the right edge to the middle,
// waits there, turns and walks out again. A tap on it is reported on the module
// ("helper-tapEventListener" with `value` "helper"), where the tap game listens, and so is its
// going ("helper-remove").
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class helper : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kTapEvent = "helper-tapEventListener";
  static constexpr const char* kRemoveEvent = "helper-remove";

  // The legs of a visit and the frame period, in ms.
  static constexpr double kMoveMs = 4000, kWaitMs = 10000, kFrameMs = 500;

  explicit helper(App& app) : app_(app) {}

  // One walker; the view that makes it owns it, and destroying it takes the walker away silently.
  class Instance {
   public:
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    // Puts the walker at the right edge of `layer`, its feet 300 above the bottom, and starts its
    // visit; returns its group. Nothing (null) while it is already shown.
    std::shared_ptr<platform::Group> show(platform::Group& layer);
    // The legs: in to the middle, the wait there, out to the right edge (nothing once removed).
    void move();
    void wait();
    void leave();
    // Removes the walker and reports it; nothing while it is not shown.
    void hide();
    bool shown() const { return group_ != nullptr; }
    const std::shared_ptr<platform::Group>& group() const { return group_; }

   private:
    friend class helper;
    explicit Instance(helper& module) : module_(module) {}
    // Shows `first` of two frames alone, then swaps the two every kFrameMs.
    void loop(const platform::ObjectPtr& first, const platform::ObjectPtr& second);
    // The group and everything its visit registered go.
    void clear();
    helper& module_;
    std::shared_ptr<platform::Group> group_;
    platform::ObjectPtr move1_, move2_, wait1_, wait2_;
    platform::Connections held_;      // the tap and touch listeners
    platform::Connection loop_, leg_;  // the frame loop, and the tween or timer of the leg under way
  };
  std::unique_ptr<Instance> make() { return std::unique_ptr<Instance>(new Instance(*this)); }

 private:
  App& app_;
};

}  // namespace game
