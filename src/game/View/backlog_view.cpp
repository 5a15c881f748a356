/*
 * Shows two overlays, a scrolling list of read lines and a panel of stepped settings, both built
 * on one helper that makes the veil, panel and heading. The helper puts its tap connections into
 * the caller's set and returns the holder, to which the caller adds its content. Showing either
 * one hides it first, so it is rebuilt from current data, and a tap on the veil leads back to the
 * same hide.
 */
#include "View/backlog_view.hpp"

#include <algorithm>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {
// content/art/STYLE.md: Cream panels with a Sakura stroke over a Night navy veil at 40 %.
constexpr int kCream[] = {255, 246, 234}, kSakura[] = {246, 184, 200}, kNavy[] = {30, 37, 70},
              kBlush[] = {233, 143, 166};
constexpr float kMargin = 20, kPadding = 24, kTitleHeight = 84;
}  // namespace

std::shared_ptr<platform::Group> newOverlayPanel(App& app, platform::Group& parent, platform::Connections& held,
                                                 float top, float height, const std::string& title,
                                                 std::function<void()> closed) {
  auto& display = app.rt.display;
  auto holder = display.newGroup(&parent);
  // An alpha of 102 out of 255 is the veil's 40 %.
  auto veil = newBackdrop(app, holder.get(), kNavy[0], kNavy[1], kNavy[2], 102);
  held += veil->addTapListener([closed = std::move(closed)](const platform::TapEvent&) {
    closed();
    return true;
  });
  auto panel = display.newRoundedRect(holder.get(), kMargin, top, app.config.W - 2 * kMargin, height, 28);
  panel->setFillColor(kCream[0], kCream[1], kCream[2], 235);
  panel->setStrokeColor(kSakura[0], kSakura[1], kSakura[2]);
  panel->strokeWidth = 2;
  panel->isHitTestable = true;
  held += panel->addTapListener([](const platform::TapEvent&) { return true; });  // not the veil
  auto heading = display.newText(holder.get(), title, 0, top + kPadding, 28, true);
  heading->setFillColor(kNavy[0], kNavy[1], kNavy[2]);
  heading->x = app.config.W / 2;
  return holder;
}

void backlog_view::show(platform::Group& parent, const backlog_model& lines) {
  hide();
  const float top = 96, height = app_.config.H - 2 * top;
  holder_ = newOverlayPanel(app_, parent, held_, top, height, "バックログ", [this] { hide(); });
  const float left = kMargin + kPadding, width = app_.config.W - 2 * left;
  // The space left under the title and above the bottom padding: at a screen height of 1136 the
  // panel is 944 high and the list 944 - 84 - 24 = 836.
  frame_ = height - kTitleHeight - kPadding;
  list_ = std::make_unique<platform::ScrollView>(app_.rt.display, holder_.get(), left, top + kTitleHeight, width, frame_);
  auto& display = app_.rt.display;
  float y = 0;
  for (const auto& line : lines.lines()) {
    if (!line.name.empty()) {
      auto name = display.newText(&list_->content(), line.name, 0, y, 22, true);
      name->setFillColor(kBlush[0], kBlush[1], kBlush[2]);
      y += name->height() + 4;
    }
    auto text = display.newText(&list_->content(), line.text, 0, y, 24, false, width);
    text->setFillColor(kNavy[0], kNavy[1], kNavy[2]);
    // The height is that of the wrapped text, so each line must be laid out before the next one's
    // place is known.
    y += text->height() + 24;
  }
  if (lines.lines().empty()) {
    auto none = display.newText(&list_->content(), "まだ読んだ行はありません", 0, 0, 24);
    none->setFillColor(kNavy[0], kNavy[1], kNavy[2]);
  }
  list_->setScrollHeight(y);
  list_->scrollTo(y);
}

void backlog_view::wheel(float dy) {
  if (!list_) return;
  // Content shorter than the frame gives 0, so the first notch down closes it. With content of
  // 1000 in a frame of 836 the end is 164; the test comes before the scroll, so the notch that
  // reaches the end does not close the list, but the next one does.
  const float end = std::max(0.f, list_->scrollHeight() - frame_);
  if (dy < 0 && list_->scrollY() >= end) return hide();
  list_->scrollTo(list_->scrollY() - dy * kNotch);
}

namespace {
// The pointer to member lets one tap handler and one refresh serve every setting.
struct Row {
  const char *key, *label;
  int reader_settings::*value;
  int min, max;
};
// The order matters: refresh matches the value texts to these rows by index. The table is static,
// so the handlers can keep references to its rows.
constexpr Row kRows[] = {
    {"music", "音楽", &reader_settings::music, 0, reader_settings::kMaxVolume},
    {"effects", "効果音", &reader_settings::effects, 0, reader_settings::kMaxVolume},
    {"voices", "ボイス", &reader_settings::voices, 0, reader_settings::kMaxVolume},
    {"auto_speed", "オート速度", &reader_settings::autoSpeed, reader_settings::kMinSpeed, reader_settings::kMaxSpeed},
};
}  // namespace

void reader_settings_view::show(platform::Group& parent, reader_settings& settings, std::function<void()> changed) {
  hide();
  // Kept as a pointer and written to on each step, so the settings must outlive the panel.
  settings_ = &settings;
  constexpr float kRowHeight = 88, kStep = 64;
  // Four rows give 84 + 4 * 88 + 24 = 460, centred on the screen.
  const float height = kTitleHeight + std::size(kRows) * kRowHeight + kPadding, top = (app_.config.H - height) / 2;
  holder_ = newOverlayPanel(app_, parent, held_, top, height, "設定", [this] { hide(); });
  auto& display = app_.rt.display;
  float y = top + kTitleHeight;
  for (const Row& row : kRows) {
    auto label = display.newText(holder_.get(), row.label, kMargin + kPadding, y + 14, 26, true);
    label->setFillColor(kNavy[0], kNavy[1], kNavy[2]);
    auto value = display.newText(holder_.get(), "", 0, 0, 28, true);
    // Places the number midway between its buttons, with the plus button ending at the panel's
    // padding. At W 640 the number is at 492, minus spans 388 to 452 and plus 532 to 596, which is
    // 640 - 44.
    value->x = app_.config.W - kMargin - kPadding - kStep * 1.5f - 8;
    value->y = y + kStep / 2;
    values_.push_back(value);
    for (int sign : {-1, 1}) {
      const float left = sign < 0 ? value->x - kStep * 1.5f - 8 : value->x + kStep / 2 + 8;
      auto button = display.newRoundedRect(holder_.get(), left, y, kStep, kStep, 16);
      button->setFillColor(kCream[0], kCream[1], kCream[2]);
      button->setStrokeColor(185, 166, 214);
      button->strokeWidth = 2;
      button->value = std::string(row.key) + (sign < 0 ? "-" : "+");
      auto mark = display.newText(holder_.get(), sign < 0 ? "−" : "+", 0, 0, 32, true);
      mark->setFillColor(126, 111, 168);
      mark->x = left + kStep / 2;
      mark->y = y + kStep / 2;
      held_ += button->addTapListener([this, &row, sign, changed](const platform::TapEvent&) {
        int& v = settings_->*row.value;
        const int next = std::clamp(v + sign, row.min, row.max);
        // At a limit the clamp returns the old value, so nothing is redrawn or reported, but the
        // tap still counts as handled.
        if (next == v) return true;
        v = next;
        refresh();
        changed();
        return true;
      });
    }
    y += kRowHeight;
  }
  // The number texts were made empty; this fills them in.
  refresh();
}

void reader_settings_view::refresh() {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    values_[i]->setText(std::to_string(settings_->*kRows[i].value));
    values_[i]->setFillColor(kNavy[0], kNavy[1], kNavy[2]);
  }
}

void reader_settings_view::hide() {
  held_.clear();
  // Must go along with the texts' holder, because show appends to this list and refresh pairs it
  // with the rows from index 0.
  values_.clear();
  if (holder_) holder_->removeSelf();
  holder_.reset();
}

// Releases the list before the holder it was built in. Harmless when nothing is showing, as show
// and the destructor call it regardless.
void backlog_view::hide() {
  held_.clear();
  list_.reset();
  if (holder_) holder_->removeSelf();
  holder_.reset();
}

}  // namespace game
