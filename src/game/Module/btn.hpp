#pragma once
// Push buttons: a picture with an optional label and a touch area a little larger than the
// picture; the picture darkens while pressed and `action` runs on a tap.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/Files.hpp"

namespace game {

struct App;

struct PushImageOptions {
  std::string image;  // picture path
  platform::Base dir = platform::Base::Resource;
  float x = 0, y = 0;
  float xScale = 1, yScale = 1;
  bool horizontal = false;  // mirrors the picture
  std::optional<platform::Point> focus;  // centre the picture on this point
  std::string str;  // label
  float fontSize = 25;
  std::optional<platform::Point> strAt;  // label position; default the picture's centre
  platform::Color fontColor{0, 0, 0, 255};
  std::optional<platform::Bounds> filter;  // the touch area; default the picture grown by 10
  std::function<void()> action;
  std::string value;  // carried by the touch area, as a hit area carries it
  platform::Group* group = nullptr;
};

// The button's listeners go into `held`: the button answers while its owner keeps them.
std::shared_ptr<platform::Group> newPushImage(App& app, const PushImageOptions& options, platform::Connections& held);

}  // namespace game
