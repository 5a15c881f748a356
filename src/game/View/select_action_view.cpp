/*
 * Lets the player pick one of three answers and confirm it, all on one layer whose panel is
 * swapped between the two steps. options() fills the panel from the stored entry, and a tap goes
 * out as an event carrying the parameters that confirm() takes. The owner drives each step by
 * calling confirm(), hide_confirm() or hide(). closing_ blocks further taps once "yes" or "no" was
 * chosen.
 */
#include "View/select_action_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {
constexpr const char* kDefaultOptions[] = {"わかりました", "それはちょっと…", "どうしてですか？"};
}  // namespace

// Returns picture and label as one group, so its bounds can serve as the tap area.
platform::ObjectPtr select_action_view::optionPicture(platform::Group* parent, int type, const std::string& text,
                                                      float cy) {
  auto g = app_.rt.display.newGroup(parent);
  auto pic = newImage(app_, g.get(), app_.config.ImgDir + "story/select/select" + std::to_string(type) + ".png");
  pic->x = app_.config.W / 2;
  pic->y = cy;
  auto label = app_.rt.display.newText(g.get(), text, 0, 0, 36);
  label->setFillColor(50, 50, 50);
  label->x = app_.config.W / 2;
  label->y = cy;
  return g;
}

void select_action_view::show(platform::Group& parent, const json& entry) {
  // A layer still open is closed without animation before the new one is built. The entry is
  // stored because hide_confirm() builds the options from it again.
  hide(false);
  entry_ = entry;
  closing_ = false;
  layer_ = app_.rt.display.newGroup(&parent);
  backdrop_ = newShade(app_, layer_.get(), held_, 200);
  options();
}

// Always shows three options. Missing or malformed ones become empty objects and take the default
// text of their own position, so an entry with one valid option shows that one and defaults 2 and
// 3.
void select_action_view::options() {
  panel_ = app_.rt.display.newGroup(layer_.get());
  const float mid = app_.config.H / 2;
  const json options = entry_.is_object() && entry_.contains("select") && entry_["select"].is_array() ? entry_["select"]
                                                                                                      : json::array();
  const float heights[] = {mid - 350, mid - 150, mid + 50};
  for (int i = 0; i < 3; ++i) {
    const json option = i < static_cast<int>(options.size()) && options[static_cast<std::size_t>(i)].is_object()
                            ? options[static_cast<std::size_t>(i)]
                            : json::object();
    const std::string action = option.value("action", json()).is_string() ? option["action"].get<std::string>()
                                                                           : std::string(kDefaultOptions[i]);
    auto pic = optionPicture(panel_.get(), i + 1, action, heights[i]);
    // Measured before openFromThin() starts on the panel, so the area matches the picture at full
    // size.
    const platform::Bounds b = pic->contentBounds();
    const json params = {{"type", i + 1}, {"select", action}, {"additional_data", option.value("additional_data", json())}};
    const std::string value = "select" + std::to_string(i + 1);
    auto area = newHitArea(app_, panel_.get(), b.xMin, b.yMin, b.width(), b.height(), value, params);
    held_ += area->addTapListener([this, value, params](const platform::TapEvent&) {
      tapped(value, params);
      return true;
    });
  }
  held_ += openFromThin(app_.rt, panel_, 200, platform::easing::linear, false);
}

void select_action_view::tapped(const std::string& value, const json& params) {
  if (closing_) return;
  // Only the final answers lock the panel; a tap on "select1" to "select3" leaves it open to more
  // taps.
  if (value == "yes" || value == "no") closing_ = true;
  app_.sound.play(app_.sound.entry("push"));
  dispatchEvent({kTapEvent, {{"value", value}, {"params", params}}});
}

// Replaces the options but keeps the layer and its shade. `params` must be an object, as value()
// throws otherwise; a type outside 1 to 3 shows picture 1.
void select_action_view::confirm(const json& params) {
  if (!layer_) return;
  if (panel_) panel_->removeSelf();
  panel_ = app_.rt.display.newGroup(layer_.get());
  const float mid = app_.config.H / 2;
  auto frame = newImage(app_, panel_.get(), app_.config.ImgDir + "story/select/confirm.png");
  frame->x = app_.config.W / 2;
  frame->y = mid - 180;
  const std::string text = params.value("select", json()).is_string() && !params["select"].get<std::string>().empty()
                               ? params["select"].get<std::string>()
                               : std::string("こんにちは");
  const int type = params.value("type", 1);
  optionPicture(panel_.get(), type < 1 || type > 3 ? 1 : type, text, frame->y - 20);
  const float rowY = frame->y + frame->height() / 4 + 50;
  // "yes" is on the right and "no" on the left, each 260 wide, which leaves 40 between them. Only
  // "yes" carries the option's additional data.
  for (auto [value, dx] : {std::pair{"yes", 150.f}, {"no", -150.f}}) {
    const json p = std::string(value) == "yes" ? params.value("additional_data", json()) : json();
    auto area = newHitArea(app_, panel_.get(), app_.config.W / 2 + dx - 130, rowY - 40, 260, 80, value, p);
    const std::string v = value;
    held_ += area->addTapListener([this, v, p](const platform::TapEvent&) {
      tapped(v, p);
      return true;
    });
  }
  held_ += openFromThin(app_.rt, panel_, 500, platform::easing::outExpo, true);
}

// Returns to the options once the panel has closed. closing_ is cleared only then, so taps during
// the animation are still ignored. The callback holds its own pointer to the panel because
// options() gives panel_ a new one.
void select_action_view::hide_confirm() {
  if (!layer_ || !panel_) return;
  auto panel = panel_;
  held_ += closeToThin(app_.rt, panel, [this, panel] {
    panel->removeSelf();
    closing_ = false;
    options();
  });
}

void select_action_view::hide(bool animate) {
  closeOverlay(app_.rt, held_, layer_, backdrop_, panel_, animate);
}

}  // namespace game
