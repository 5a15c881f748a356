#pragma once
// The start scene's picture: a random still under a white veil that swallows every touch.
#include <memory>

namespace platform {
class Group;
}

namespace game {

struct App;

class start_view {
 public:
  explicit start_view(App& app) : app_(app) {}
  // Builds the picture into `parent`.
  void create(platform::Group& parent);
  // Fades the picture out and removes it, and hides the loading modal. Safe to call twice.
  void destroy();

 private:
  App& app_;
  std::shared_ptr<platform::Group> group_;
};

}  // namespace game
