#pragma once
// The profile card: the name the hero calls her by, her intimacy, charm points, roses, stage and
// rarity bonus beside her figure. Taps go out as "profile_view-tapEventListener" with `value`
// "name" or "back".
#include <memory>

#include "Controller/charge_avatar.hpp"
#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class profile_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kCreateFinishEvent = "profile_view-create-finish";
  static constexpr const char* kTapEvent = "profile_view-tapEventListener";

  explicit profile_view(App& app) : app_(app) {}
  ~profile_view() override { destroy(false); }

  void create(platform::Group& parent);
  void update_name();
  void destroy(bool animate = true);
  const platform::Text* nameText() const { return name_.get(); }

 private:
  App& app_;
  std::shared_ptr<platform::Group> group_, card_;
  std::shared_ptr<platform::Rect> backdrop_;
  std::shared_ptr<platform::Text> name_;
  std::unique_ptr<charge_avatar> figure_;
  platform::Connections held_;
};

}  // namespace game
