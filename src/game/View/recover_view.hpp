#pragma once
// The candy recovery popup over the home scene: the ready candies, the reserve, and five candy
// buttons that move 1 to 5 candies from the reserve to the ready ones (each shown only when the
// reserve held that many when the popup opened). Taps go out as "recover_view-tapEventListener"
// with `value` ("recover" with `params` = the number, or "close"); the home scene decides.
#include <memory>

#include "Module/number.hpp"
#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class recover_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kTapEvent = "recover_view-tapEventListener";

  explicit recover_view(App& app) : app_(app) {}
  ~recover_view() override { hide(false); }

  void show(platform::Group& parent);
  // Shrinks and fades the popup away (at once without `animate`).
  void hide(bool animate = true);
  bool showing() const { return group_ != nullptr; }

 private:
  void tappable(const platform::ObjectPtr& obj, const char* value, const json& params = nullptr);
  App& app_;
  std::shared_ptr<platform::Group> group_, panel_;
  std::shared_ptr<platform::Rect> backdrop_;
  std::unique_ptr<Digits> reserve_;
  std::unique_ptr<IconRow> ready_;
  platform::Connections held_;
};

}  // namespace game
