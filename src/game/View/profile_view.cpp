/*
 * Shows a card over the scene with the player's name, five values and an idling figure, and
 * reports taps on the name and on the back corner. create() lays everything out relative to the
 * card's centre, then fades the backdrop in while the card opens. The values are read once at that
 * point; only the name can be refreshed later, through update_name(). destroy() hands the groups
 * and connections to closeOverlay, with or without animation.
 */
#include "View/profile_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

// The card picture's value rows (their centres, from the card's top) and where values end.
constexpr float kRows[] = {282, 366, 452, 536, 620};
constexpr float kValueRight = 240;  // from the card's centre
constexpr float kNameX = 360, kNameY = 150;  // the name field's middle, from the card's top left
constexpr float kFigureFeet = 620;            // from the card's top

// Cuts the fraction off toward zero: 12.9 becomes "12".
std::string whole(double v) { return std::to_string(static_cast<long long>(v)); }

}  // namespace

void profile_view::create(platform::Group& parent) {
  // An earlier card goes without its closing animation, since the new one takes over the same
  // members.
  destroy(false);
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  group_ = display.newGroup(&parent);
  backdrop_ = newBackdrop(app_, group_.get(), 0, 0, 0, 150);
  card_ = display.newGroup(group_.get());
  card_->x = W / 2;
  card_->y = H / 2;
  auto bg = newImage(app_, card_.get(), "Images/profile/bg.png");
  bg->x = 0;
  bg->y = 0;
  // The card's origin is its middle, so the top left corner is negative: a 600 by 800 picture
  // gives left -300 and top -400, and the name's middle lands at 60, -250.
  const float top = -bg->height() / 2, left = -bg->width() / 2;

  name_ = display.newText(card_.get(), "", 0, 0, 30, true);
  name_->setFillColor(30, 37, 70);
  name_->x = left + kNameX;
  name_->y = top + kNameY;
  // Needs name_ to be set already, or it returns without writing anything.
  update_name();
  auto name = newHitArea(app_, card_.get(), left + 150, top + 118, 420, 64, "name");

  const auto& info = app_.playerInfo;
  // In the order of kRows, top to bottom. The loop indexes kRows by position here, so a sixth
  // value would need a sixth row.
  const std::string values[] = {whole(info.num("love_point")), whole(info.num("strength")),
                                whole(app_.user_model.num("item", 0)), whole(info.num("storyPhase", 3)),
                                whole(info.num("rarity"))};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    auto text = display.newText(card_.get(), values[i], 0, 0, 30, true, 0, platform::Align::Right);
    text->setFillColor(232, 106, 140);
    // Text is placed by its middle, so half its width is taken off: a value 50 wide sits at 215
    // and ends at 240.
    text->x = kValueRight - text->width() / 2;
    text->y = top + kRows[i];
  }
  // Her figure from the tap game, idling in place, turned to face the values.
  auto stand = display.newGroup(card_.get());
  stand->x = left + 145;
  stand->y = top + kFigureFeet;
  stand->xScale = stand->yScale = 1.6f;
  figure_ = std::make_unique<charge_avatar>(app_);
  auto figure = figure_->create(*stand);
  figure_->cancel();
  figure->x = figure->y = 0;
  // The mirroring is on the figure and the enlargement on the stand, so the two scales multiply
  // instead of overwriting each other.
  figure->xScale = -1;
  // -left is the card's right edge, so this is a square of 100 in the top right corner.
  auto back = newHitArea(app_, card_.get(), -left - 100, top, 100, 100, "back");
  for (const auto& [area, value] : {std::pair{name, "name"}, std::pair{back, "back"}}) {
    held_ += area->addTapListener([this, v = std::string(value)](const platform::TapEvent&) {
      app_.sound.play(app_.sound.entry("push"));
      dispatchEvent({kTapEvent, {{"value", v}}});
      return true;
    });
  }

  // Starts transparent so that the tween has something to raise; it ends at 150, short of opaque.
  backdrop_->alpha = 0;
  platform::Tween fade;
  fade.alpha = 150;
  fade.time = 200;
  held_ += app_.rt.transitions.to(backdrop_, fade);
  held_ += openFromThin(app_.rt, card_, 200);
  // Timed to the same 200 ms as the fade and the opening, so the event goes out as they end.
  held_ += app_.rt.timers.performWithDelay(
      200, [this](const platform::Timers::Fired&) { dispatchEvent({kCreateFinishEvent}); });
}

void profile_view::update_name() {
  if (!name_) return;
  const json& r = app_.playerInfo.playerInfoData;
  // The defaults apply only when a key is absent; a name of another type than string makes value()
  // throw.
  name_->setText(r.value("last_name", std::string("青葉")) + " " + r.value("first_name", std::string("美咲")));
}

void profile_view::destroy(bool animate) {
  if (!group_) return;
  // The figure goes first, while the card that holds its stand is still there.
  figure_.reset();
  closeOverlay(app_.rt, held_, group_, backdrop_, card_, animate);
  name_.reset();
}

}  // namespace game
