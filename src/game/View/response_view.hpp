#pragma once
// The hero's reaction after a confirmed choice, shown by the home scene.
#include <memory>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class response_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kTapEvent = "response_view-tapEventListener";

  explicit response_view(App& app) : app_(app) {}
  ~response_view() override { hide(false); }
  void show(platform::Group& parent, int grade = 1);
  void hide(bool animate = true);
  bool showing() const { return group_ != nullptr; }

 private:
  App& app_;
  std::shared_ptr<platform::Group> group_, card_;
  std::shared_ptr<platform::Rect> backdrop_;
  platform::Connections held_;
};

}  // namespace game
