/*
 * Scrolls a list by sliding a content group inside a clipped frame group. An invisible rectangle
 * takes the drags, and a shared flag records whether the touch became one, so that wrapped tap
 * listeners can swallow the tap that ends it.
 */
#include "ScrollView.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

ScrollView::ScrollView(Display& display, Group* parent, float left, float top, float width, float height)
    : display_(display), height_(height) {
  group_ = display.newGroup(parent);
  group_->x = left;
  group_->y = top;
  group_->clip = Bounds{0, 0, width, height};
  // Invisible but touchable: a drag that starts between entries moves the list too.
  area_ = display.newRect(group_.get(), 0, 0, width, height);
  area_->alpha = 0;
  area_->isHitTestable = true;
  content_ = display.newGroup(group_.get());
  touch_ = area_->addTouchListener([this](const TouchEvent& e) { return touched(e); });
}

ScrollView::~ScrollView() {
  touch_.disconnect();
  group_->removeSelf();
}

void ScrollView::setScrollHeight(float height) {
  scrollHeight_ = std::max(0.f, height);
  scrollTo(scrollY());
}

// Content 1000 high in a frame of 400 stops at 600. When the content is shorter, the inner max
// keeps the limit at 0, since clamp needs its upper bound not below its lower.
void ScrollView::scrollTo(float y) { content_->y = -std::clamp(y, 0.f, std::max(0.f, scrollHeight_ - height_)); }

bool ScrollView::touched(const TouchEvent& e) {
  if (e.phase == TouchPhase::Began) {
    display_.setFocus(area_);
    from_ = scrollY();
    *dragged_ = false;
  } else if (e.phase == TouchPhase::Moved) {
    const float dy = e.y - e.yStart;
    if (std::fabs(dy) > kTapSlop) *dragged_ = true;
    if (*dragged_) scrollTo(from_ - dy);
  }
  return true;
}

Connection ScrollView::addTapListener(DisplayObject& obj, TapListener fn) {
  // The listener holds its own share of the flag, not `this`, so it stays valid after the view is
  // gone.
  return obj.addTapListener([dragged = dragged_, fn = std::move(fn)](const TapEvent& e) {
    if (*dragged) return true;  // the end of a drag, not a tap: nothing under it hears it
    return fn(e);
  });
}

}  // namespace platform
