#pragma once
// The review prompt: a picture from the game server, a close button and a large review area
// that sends the player to the server's page leading to the store. Coming back from that page
// after more than 10 s counts as the review done; closing the prompt postpones it for good at
// that stage (`review` of the player record: 0 never answered, minus the stage when closed, 1
// when done).
#include <functional>
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;
class Visit;

class review : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kRemoveEvent = "review-remove";
  static constexpr const char* kShowEvent = "review-show";
  static constexpr const char* kTapEvent = "review-tapEventListener";
  // Seconds away on the review page that count as a review.
  static constexpr double kAwaySeconds = 10;

  explicit review(App& app) : app_(app) {}
  ~review() override { remove(false); }

  // Starts fetching the picture into the temporary directory, then calls `done`.
  void prepare(std::function<void()> done = {});
  // Builds the prompt over the visit's view once its picture is there; nothing in the rewarded
  // or developed mode, or while it shows. "review-show" once it has opened.
  void show(Visit& visit);
  // Takes the prompt away; "review-remove" at once.
  void remove(bool animate = true);
  bool showing() const { return group_ != nullptr; }

  // What a scene that offers the prompt does with it: the ad placements leave the screen while
  // it shows, "review" opens the page, "close" postpones it at `stage`, and a return from the
  // page after more than 10 s away runs `earned` and takes the prompt away.
  void follow(Visit& visit, double stage, std::function<void()> earned);

  // The review page was opened from the prompt and the return has not yet counted.
  bool pagePending = false;

 private:
  std::string picture() const;
  void build(platform::Group& parent);
  void tapped(const char* value);
  App& app_;
  bool prepared_ = false;
  std::shared_ptr<platform::Group> group_, panel_;
  std::shared_ptr<platform::Rect> backdrop_;
  platform::Connections held_;
};

}  // namespace game
