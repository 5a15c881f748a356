/*
 * Builds a push button as one group: picture, optional label, and a separate hit area that takes
 * the touches. The order matters, since label and hit area are placed from the picture's bounds
 * once it is scaled and moved. A press darkens the picture, and a tap restores it and runs the
 * action.
 */
#include "Module/btn.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

std::shared_ptr<platform::Group> newPushImage(App& app, const PushImageOptions& o, platform::Connections& held) {
  auto& display = app.rt.display;
  auto g = display.newGroup(o.group);
  auto obj = newImage(app, g.get(), o.image, o.dir, o.x, o.y);
  obj->xScale = o.xScale * (o.horizontal ? -1.f : 1.f);
  obj->yScale = o.yScale;
  if (o.focus) {
    obj->x = o.focus->x;
    obj->y = o.focus->y;
  }
  const platform::Bounds pic = obj->contentBounds();
  if (!o.str.empty()) {
    auto label = display.newText(g.get(), o.str, 0, 0, o.fontSize);
    label->setFillColor(o.fontColor.r, o.fontColor.g, o.fontColor.b, o.fontColor.a);
    label->x = o.strAt ? o.strAt->x : (pic.xMin + pic.xMax) / 2;
    label->y = o.strAt ? o.strAt->y : (pic.yMin + pic.yMax) / 2;
  }
  // Without a filter, a picture spanning 100 to 200 on an axis answers from 90 to 210.
  const platform::Bounds area =
      o.filter ? *o.filter : platform::Bounds{pic.xMin - 10, pic.yMin - 10, pic.xMax + 10, pic.yMax + 10};
  auto touch = newHitArea(app, g.get(), area.xMin, area.yMin, area.width(), area.height(), o.value);
  std::weak_ptr<platform::DisplayObject> weak = obj;
  auto shade = [weak](std::uint8_t v) {
    // Does nothing once the picture is gone, or when newImage returned a group for an address not
    // yet cached.
    if (auto p = weak.lock(); p && p->kind() == platform::Kind::Image) static_cast<platform::Image&>(*p).tint = {v, v, v, 255};
  };
  App* a = &app;
  held += touch->addTouchListener([a, shade](const platform::TouchEvent& e) {
    if (e.phase != platform::TouchPhase::Began) return false;
    shade(180);
    // The shade touches only the picture, which it holds weakly: it may end after the button's owner.
    a->rt.timers.performWithDelay(230, [shade](const platform::Timers::Fired&) { shade(255); }).release();
    return true;
  });
  // Restores the tint at once instead of waiting for the 230 ms timer, which covers a press that
  // never becomes a tap.
  held += touch->addTapListener([shade, action = o.action](const platform::TapEvent&) {
    shade(255);
    if (action) action();
    return true;
  });
  return g;
}

}  // namespace game
