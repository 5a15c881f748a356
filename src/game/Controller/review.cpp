/*
 * Shows the review prompt in two stages, first fetching its picture, then building the panel on
 * the picture's size. Taps are sent out as events, and `follow` acts on them for the scene. It
 * also times how long the app was suspended after the review page was opened, to decide whether
 * the review counts.
 */
#include "Controller/review.hpp"

#include <optional>

#include "App.hpp"
#include "Controller/scene_base.hpp"
#include "Module/btn.hpp"
#include "Module/display.hpp"

namespace game {

std::string review::picture() const { return app_.config.urlBase + "/assets/" + app_.config.project_name + "_review.jpg"; }

void review::prepare(std::function<void()> done) {
  // The result is ignored and `done` runs without waiting for the picture; `show` makes its own
  // request and waits for that one.
  fetchImage(app_, picture(), [](bool) {});
  prepared_ = true;
  if (done) done();
}

void review::show(Visit& visit) {
  if (group_ || app_.flags.isRewarded || app_.flags.isDeveloped) return;
  if (!prepared_) prepare();
  // Laid out on the picture's size, so built once it is there.
  fetchImage(app_, picture(), visit.guard([this, &view = visit.view](bool present) {
    if (!present) {
      dprint(app_.print, "review: the prompt's picture is not there");
      return;
    }
    // Two calls to `show` can both be waiting for the picture; the second answer finds the prompt
    // built and leaves it.
    if (!group_) build(view);
  }));
}

void review::build(platform::Group& parent) {
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  group_ = display.newGroup(&parent);
  backdrop_ = newShade(app_, group_.get(), held_, 0, platform::easing::outBack);

  panel_ = display.newGroup(group_.get());
  auto pic = newImage(app_, panel_.get(), picture());
  pic->x = W / 2;
  pic->y = H / 2;
  const float right = W / 2 + pic->width() / 2, top = H / 2 - pic->height() / 2, bottom = H / 2 + pic->height() / 2;
  PushImageOptions close;
  close.image = app_.config.ImgDir + "ads/close.png";
  close.group = panel_.get();
  close.action = [this] { tapped("close"); };
  close.value = "close";
  auto button = newPushImage(app_, close, held_);
  // The bounds include the touch margin of 10. With `xMax` at 40, x becomes `right` - 30, so the
  // bounds end 10 past the picture.
  const platform::Bounds b = button->localBounds();
  // Its right edge on the picture's right edge, its bottom edge on the picture's top edge.
  // Its touch area reaches 10 beyond the picture on every side.
  button->x = right - (b.xMax - 10);
  button->y = top - (b.yMax - 10);
  // A strip 120 high that ends 80 above the picture's bottom edge, with 50 free at both sides of
  // the screen.
  auto area = newHitArea(app_, panel_.get(), 50, bottom - 80 - 120, W - 100, 120, "review");
  held_ += area->addTapListener([this](const platform::TapEvent&) {
    tapped("review");
    return true;
  });
  platform::Tween open;
  panel_->setReferencePoint(platform::ReferencePoint::Center);
  panel_->yScale = 0.1f;
  open.yScale = 1.f;
  open.time = 200;
  // Sent after the 200 ms opening, so the ads stay on screen until then.
  open.onComplete = [this](platform::DisplayObject&) { dispatchEvent({kShowEvent}); };
  held_ += app_.rt.transitions.to(panel_, open);
}

void review::tapped(const char* value) {
  app_.sound.play(app_.sound.entry("push"));
  dispatchEvent({kTapEvent, {{"value", value}}});
}

void review::remove(bool animate) {
  // Without a prompt no event goes out, so the ads are not displayed again for nothing.
  if (!group_) return;
  closeOverlay(app_.rt, held_, group_, backdrop_, panel_, animate);
  dispatchEvent({kRemoveEvent});
}

void review::follow(Visit& v, double stage, std::function<void()> earned) {
  v.listen(*this, [this, stage](const Event& e) {
    if (e.name == kShowEvent) return app_.ads.hide();
    if (e.name == kRemoveEvent) return app_.ads.display();
    if (e.name != kTapEvent) return;
    if (e.text("value") == "review") {
      remove();
      // Set before the page opens, so the suspend that follows is covered.
      pagePending = true;
      app_.rt.openURL(app_.config.urlBase + "sc.php");
    } else if (e.text("value") == "close") {
      // Closing at stage 4 stores -4.
      app_.playerInfo.set("review", -stage);
      remove();
    }
  });
  // Shared storage, because the handler's own captures are const and it must write the time.
  auto awayFrom = std::make_shared<std::optional<std::int64_t>>();
  v.onSystem([this, awayFrom, earned = std::move(earned)](platform::SystemEvent e) {
    if (e == platform::SystemEvent::Suspend) {
      *awayFrom = app_.rt.now();
      return;
    }
    if (e != platform::SystemEvent::Resume) return;
    // Clears the time, so a resume needs its own suspend before it. Exactly 10 s away does not
    // count; the page then stays pending and a longer absence can still count.
    const auto since = std::exchange(*awayFrom, std::nullopt);
    if (!pagePending || !since || static_cast<double>(app_.rt.now() - *since) <= kAwaySeconds) return;
    pagePending = false;
    earned();
    remove();
  });
  // The visit's listeners are still connected at this point, so the remove event brings the ads
  // back.
  v.atEnd([this] { remove(false); });
}

}  // namespace game
