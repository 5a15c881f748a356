#pragma once
// A vertical scrolling list inside a frame: dragging moves its content up and down within the
// scroll height, a tap without a drag reaches what lies under the finger, and nothing of the
// content shows or takes touches outside the frame. It has no background, no scroll bar and
// no sideways scrolling.
#include <memory>

#include "Connection.hpp"
#include "Display.hpp"

namespace platform {

class ScrollView {
 public:
  // The frame's top-left corner in `parent` and its size.
  ScrollView(Display& display, Group* parent, float left, float top, float width, float height);
  ~ScrollView();
  ScrollView(const ScrollView&) = delete;
  ScrollView& operator=(const ScrollView&) = delete;

  // The frame (placed in its parent), and the group that scrolls inside it: content at y 0
  // shows at the frame's top while the list is scrolled to the top.
  const std::shared_ptr<Group>& group() const { return group_; }
  Group& content() { return *content_; }
  // The height the content scrolls over; the list scrolls while it is taller than the frame.
  void setScrollHeight(float height);
  float scrollHeight() const { return scrollHeight_; }
  // How far the content has scrolled up: 0 at the top, at most scroll height - frame height.
  float scrollY() const { return -content_->y; }
  void scrollTo(float y);
  // A tap listener on an object of the content that a touch which dragged the list never
  // reaches.
  Connection addTapListener(DisplayObject& obj, TapListener fn);

 private:
  bool touched(const TouchEvent& e);
  Display& display_;
  std::shared_ptr<Group> group_, content_;
  std::shared_ptr<Rect> area_;
  float height_, scrollHeight_ = 0, from_ = 0;
  // Whether the touch going on (or the last one) dragged the list; its taps are not taps.
  std::shared_ptr<bool> dragged_ = std::make_shared<bool>(false);
  Connection touch_;
};

}  // namespace platform
