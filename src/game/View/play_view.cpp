/*
 * Builds the home screen and keeps its candy counters in step with the player record. create()
 * takes down any earlier screen, then adds the pieces from the background up to the tab bar.
 * Buttons and bare hit areas both report through tapped(), which plays the sound and sends one
 * event with their value. Connections are gathered in held_ and cut first in destroy(), because
 * their callbacks use this object.
 */
#include "View/play_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr float kPanelX = 200, kPanelAbove = 330;  // the candy panel's centre, from the bottom
constexpr float kStoryRight = 140;                  // the story button's centre, from the right
constexpr double kGlowMs = 500;

}  // namespace

void play_view::create(platform::Group& parent) {
  destroy();
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  group_ = display.newGroup(&parent);

  auto bg = newImage(app_, group_.get(), app_.config.homeBg(app_.playerInfo.num("storyPhase")));
  bg->x = W / 2;
  bg->y = H / 2;
  bg->blocksTouches = true;
  auto cover = newImage(app_, group_.get(), "Images/play/cover.png");
  cover->x = W / 2;
  cover->y = H / 2;
  app_.avatar.create(*group_);
  // Centre and size: this one covers x 15 to 165 and y 20 to 140, and the next mirrors it at the
  // right edge.
  area(90, 80, 150, 120, "menu");
  area(W - 90, 80, 150, 120, "video");

  auto panel = newImage(app_, group_.get(), "Images/play/recover.png");
  panel->x = kPanelX;
  panel->y = H - kPanelAbove;
  const float left = kPanelX - panel->width() / 2, right = kPanelX + panel->width() / 2;
  // Must be set before the first update_story() below, which positions the candy row from it.
  panelLeft_ = left;
  const float top = H - kPanelAbove - panel->height() / 2, bottom = H - kPanelAbove + panel->height() / 2;
  reserve_ = std::make_unique<Digits>(app_, group_.get(), "0", "Images/number", right - 40, top + 30, -3);
  reserve_->group()->xScale = reserve_->group()->yScale = 0.8f;
  update_sub_ticket(app_.playerInfo.num("sub_ticket", 30));
  ready_ = std::make_unique<IconRow>(app_, group_.get(), "Images/play/item.png", 0, -10);
  ready_->group()->y = H - kPanelAbove - 45;
  update_story(static_cast<int>(app_.playerInfo.num("ticket", 3)));
  // Both areas centre on a quarter of the panel's width from its side and span from 130 to 40
  // above its bottom edge.
  area(left + panel->width() / 4, bottom - 40 - 45, 150, 90, "recover");
  area(right - panel->width() / 4, bottom - 40 - 45, 150, 90, "purchase");

  // Two glows behind the story button take turns.
  const float sx = W - kStoryRight, sy = H - kPanelAbove;
  auto glow1 = newImage(app_, group_.get(), "Images/play/effect.png");
  auto glow2 = newImage(app_, group_.get(), "Images/play/effect.png");
  for (const auto& g : {glow1, glow2}) {
    g->x = sx;
    g->y = sy;
    // The glows share the story button's spot and must not take its taps.
    g->isHitTestable = false;
  }
  // Both glows use the same picture, so the quarter turn is what makes their alternation visible.
  glow2->rotation = 90;
  held_ += frameLoop(app_.rt, glow1, glow2, kGlowMs);
  button("Images/play/story.png", "story", sx, sy);
  // Added after the story button at the same point, so it covers that button whenever it is made
  // visible.
  mission_ = button("Images/play/mission.png", "mission", sx, sy);
  mission_->isVisible = false;

  footer_ = app_.footer.make();
  footer_->show(*group_);

  // The player record belongs to the app and can outlast this screen, so the connection goes into
  // held_ as well.
  held_ += app_.playerInfo.listen([this](const Event& e) {
    if (e.name != playerInfo::kSaveEvent) return;
    update_story(static_cast<int>(app_.playerInfo.num("ticket")));
    update_sub_ticket(app_.playerInfo.num("sub_ticket"));
  });
  // Sent last, so a listener can already call the update methods on a complete screen.
  dispatchEvent({kCreateFinishEvent});
}

// The listener keeps the value pointer, not a copy of the text, so callers must pass a string that
// stays alive, such as a literal. The same holds for area().
platform::ObjectPtr play_view::button(const std::string& picture, const char* value, float x, float y) {
  auto b = newImage(app_, group_.get(), picture);
  b->x = x;
  b->y = y;
  b->value = value;
  held_ += b->addTapListener([this, value](const platform::TapEvent&) {
    tapped(value);
    return true;
  });
  return b;
}

void play_view::area(float cx, float cy, float w, float h, const char* value) {
  auto hit = newHitArea(app_, group_.get(), cx - w / 2, cy - h / 2, w, h, value);
  held_ += hit->addTapListener([this, value](const platform::TapEvent&) {
    tapped(value);
    return true;
  });
}

void play_view::tapped(const char* value) {
  app_.sound.play(app_.sound.entry("push"));
  dispatchEvent({kTapEvent, {{"value", value}}});
}

void play_view::destroy() {
  if (!group_) return;
  held_.clear();
  // The avatar is the app's, not a member here, so resetting our own pointers would not take it
  // down.
  app_.avatar.destroy();
  footer_.reset();
  group_->removeSelf();
  group_.reset();
  // With these pointers null, the update methods do nothing until the next create().
  mission_.reset();
  reserve_.reset();
  ready_.reset();
}

void play_view::update_mission(double shown) {
  if (mission_) mission_->isVisible = shown > 0;
}

void play_view::update_story(int ready) {
  if (!ready_) return;
  // The count comes first because the row's width, used below, depends on it. With the panel's
  // left edge at 20 and a row 100 wide, x becomes 100 and the row starts at 50.
  ready_->text(std::max(0, ready));
  // Its left edge 30 right of the panel's left edge.
  ready_->group()->x = panelLeft_ + 30 + ready_->group()->width() / 2;
}

void play_view::update_sub_ticket(double reserve) {
  // The cast drops any fraction, so 12.9 shows as 12.
  if (reserve_) reserve_->text(std::to_string(static_cast<long long>(reserve)));
}

}  // namespace game
