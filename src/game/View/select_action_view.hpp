#pragma once
// The choice layer over the reader: three options, then a confirmation of the one tapped.
#include <memory>
#include <nlohmann/json.hpp>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class select_action_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kTapEvent = "select_action_view-tap_event_listener";

  explicit select_action_view(App& app) : app_(app) {}
  ~select_action_view() override { hide(false); }

  // `parent` holds the layer (the reader's group); taps go out as
  // "select_action_view-tap_event_listener" with `value` and `params`.
  void show(platform::Group& parent, const json& entry);
  void confirm(const json& params);
  void hide_confirm();
  // Closes the layer (animated unless `animate` is false).
  void hide(bool animate = true);
  bool showing() const { return layer_ != nullptr; }

 private:
  void options();
  void tapped(const std::string& value, const json& params);
  platform::ObjectPtr optionPicture(platform::Group* parent, int type, const std::string& text, float cy);
  App& app_;
  json entry_;
  std::shared_ptr<platform::Group> layer_, panel_;
  std::shared_ptr<platform::Rect> backdrop_;
  platform::Connections held_;
  bool closing_ = false;  // an answer was tapped: later taps on the closing panel do nothing
};

}  // namespace game
