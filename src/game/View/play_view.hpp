#pragma once
// The home scene's screen: the room of the current stage, the candy panel (ready candies as a
// row, the reserve as digits, the recovery and purchase buttons), the story button with its glow
// and the mission button over it, and the tab bar. Taps go out as "play_view-tapEventListener"
// with `value`; the panel follows every save of the player record.
#include <memory>

#include "Module/number.hpp"
#include "Module/object.hpp"
#include "View/footer.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class play_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kCreateFinishEvent = "play_view-create-finish";
  static constexpr const char* kTapEvent = "play_view-tapEventListener";

  explicit play_view(App& app) : app_(app) {}
  ~play_view() override { destroy(); }

  void create(platform::Group& parent);
  void destroy();
  // A number above 0 shows the mission button over the story button; anything else hides it.
  void update_mission(double shown);
  void update_story(int ready);
  void update_sub_ticket(double reserve);

 private:
  platform::ObjectPtr button(const std::string& picture, const char* value, float x, float y);
  void area(float cx, float cy, float w, float h, const char* value);
  void tapped(const char* value);

  App& app_;
  std::shared_ptr<platform::Group> group_;
  platform::ObjectPtr mission_;
  std::unique_ptr<Digits> reserve_;
  std::unique_ptr<IconRow> ready_;
  std::unique_ptr<footer::Instance> footer_;
  platform::Connections held_;
  float panelLeft_ = 0;
};

}  // namespace game
