/*
 * Keeps the state of a one-line text field and redraws it from scratch after each change. Setters
 * and typing store their value and call refresh, which measures the text and builds a new drawing
 * group. Typing, deleting and submitting also go through dispatch, which tells the listeners;
 * setText and composition changes raise no event. The owner holds which field has the focus, and
 * the keyboard methods do nothing unless it is this one. Once removeSelf has run, no listener is
 * called and nothing more is drawn.
 */
#include "TextField.hpp"

#include <algorithm>
#include <cmath>

#include "Fonts.hpp"
#include "NativeUI.hpp"
#include "Utf8.hpp"

namespace platform {

namespace {
constexpr float kBackgroundPad = 10;  // text inset when the field draws its own background
constexpr float kCaretWidth = 2;
constexpr float kUnderline = 2;

std::string join(const std::vector<std::string>& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += chars[i];
  return out;
}
}  // namespace

TextField::TextField(NativeUI& owner, Display& display, Group& layer, float cx, float cy, float w, float h)
    : owner_(owner), display_(display), w_(w), h_(h), view_(display.newGroup(&layer)) {
  view_->x = cx;
  view_->y = cy;
  // The whole field takes the touches on it, so nothing on the stage below reacts.
  auto area = display.newRect(view_.get(), -w / 2, -h / 2, w, h);
  // An invisible shape would normally take no touches, so the next line makes it hit-testable
  // explicitly.
  area->alpha = 0;
  area->isHitTestable = true;
  area->blocksTouches = true;
  tap_ = area->addTapListener([this](const TapEvent&) {
    owner_.focusTextField(this);
    return true;
  });
  refresh();
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  refresh();
}

void TextField::setSize(float size) {
  size_ = size;
  refresh();
}

void TextField::setAlign(Align align) {
  align_ = align;
  refresh();
}

void TextField::setHasBackground(bool on) {
  hasBackground_ = on;
  refresh();
}

void TextField::setVisible(bool visible) {
  view_->isVisible = visible;
  if (!visible && focused()) owner_.focusTextField(nullptr);
}

void TextField::setPosition(float cx, float cy) {
  view_->x = cx;
  view_->y = cy;
}

void TextField::setScale(float xScale, float yScale) {
  view_->xScale = xScale;
  view_->yScale = yScale;
}

bool TextField::focused() const { return owner_.focusedTextField() == this; }

void TextField::removeSelf() {
  if (removed_) return;
  // Holds the field until the call returns, even if forget drops the last other reference to it.
  auto keep = shared_from_this();
  removed_ = true;
  listeners_.clear();
  view_->removeSelf();
  owner_.forget(this);
}

void TextField::addInputListener(InputListener fn) {
  if (!removed_) listeners_.push_back(std::make_shared<InputListener>(std::move(fn)));
}

void TextField::dispatch(InputPhase phase) {
  auto keep = shared_from_this();
  // The event carries its own copy of the text, so a listener that calls setText does not change
  // what later listeners read.
  const TextInputEvent e{phase, text_, this};
  // Walks a copy of the list, because a listener may add another or call removeSelf, which clears
  // the list. A listener added here first hears the next event.
  for (const auto& fn : std::vector(listeners_)) {
    if (removed_) return;
    (*fn)(e);
  }
}

void TextField::insertText(const std::string& utf8) {
  if (!focused()) return;
  std::vector<std::string> chars = utf8::split(utf8);
  if (maxChars > 0) {
    const std::size_t have = utf8::split(text_).size();
    // With maxChars 10 and 8 characters present, typing 5 keeps the first 2. The test on have
    // comes first because setText may exceed the limit, and the unsigned subtraction would then
    // wrap.
    chars.resize(have >= maxChars ? 0 : std::min(chars.size(), maxChars - have));
  }
  if (chars.empty()) return;
  text_ += join(chars, 0, chars.size());
  refresh();
  dispatch(InputPhase::Editing);
}

void TextField::setComposition(std::string utf8) {
  if (!focused()) return;
  composition_ = std::move(utf8);
  refresh();
}

void TextField::deleteBackward() {
  if (!focused() || composing() || text_.empty()) return;
  const std::vector<std::string> chars = utf8::split(text_);
  // Cuts the bytes of the last code point, not just one byte: a two-byte letter at the end
  // shortens the text by 2.
  text_.resize(text_.size() - chars.back().size());
  refresh();
  dispatch(InputPhase::Editing);
}

void TextField::submit() {
  if (!focused() || composing()) return;
  dispatch(InputPhase::Submitted);
  // Asks again, since a Submitted listener may have moved the focus or removed the field.
  if (focused()) owner_.focusTextField(nullptr);
}

void TextField::refresh() {
  if (drawing_) drawing_->removeSelf();
  if (removed_) return;
  drawing_ = std::make_shared<Group>();
  // Index 0 puts the new drawing before the touch area, which stays in place through every redraw.
  view_->insert(0, drawing_);
  Group* g = drawing_.get();
  const bool editing = focused();
  if (hasBackground_) {
    auto back = display_.newRoundedRect(g, -w_ / 2, -h_ / 2, w_, h_, 8);
    back->setFillColor(255, 255, 255, 240);
  }
  auto line = display_.newRect(g, -w_ / 2, h_ / 2 - kUnderline, w_, kUnderline);
  if (editing)
    line->setFillColor(20, 110, 230, 220);
  else
    line->setFillColor(128, 128, 136, 140);

  // Committed text, then the pre-edit; when both do not fit, the tail that fits is shown.
  Fonts& fonts = display_.fonts();
  const int px = static_cast<int>(std::lround(size_));
  const float pad = hasBackground_ ? kBackgroundPad : 0;
  // The caret's width is set aside even without focus, so focusing does not shift the text: 300
  // wide with a background leaves 300 - 20 - 2 = 278.
  const float room = w_ - 2 * pad - kCaretWidth;
  std::vector<std::string> chars = utf8::split(text_);
  const std::size_t committed = chars.size();
  for (auto& ch : utf8::split(composition_)) chars.push_back(ch);
  // Drops characters from the front one at a time until the rest fits, so the end being typed
  // stays in view.
  std::size_t from = 0;
  while (from < chars.size() && fonts.measure(join(chars, from, chars.size()), px, false) > room) ++from;
  // Splits the visible tail at the committed length. With 10 committed and 2 pending characters,
  // from 4 shows 4 to 9 and then 10 to 11; from 11 shows no committed text and only the last
  // pending character.
  const std::string shown = join(chars, from, std::max(from, committed));
  const std::string pending = join(chars, std::max(from, committed), chars.size());
  const float shownW = fonts.measure(shown, px, false);
  const float totalW = fonts.measure(shown + pending, px, false);
  float left = -w_ / 2 + pad;
  // Alignment counts only while everything fits; a cut text starts at the left inset.
  if (from == 0 && align_ == Align::Center) left = -(totalW + kCaretWidth) / 2;
  if (from == 0 && align_ == Align::Right) left = w_ / 2 - pad - kCaretWidth - totalW;

  const float lineH = fonts.lineHeight(px, false);
  if (!shown.empty()) {
    auto t = display_.newText(g, shown, left, -lineH / 2, size_);
    t->setFillColor(30, 30, 36);
  }
  if (!pending.empty()) {
    auto t = display_.newText(g, pending, left + shownW, -lineH / 2, size_);
    t->setFillColor(120, 120, 132);
    auto mark = display_.newRect(g, left + shownW, size_ * 0.55f, totalW - shownW, 1.5f);
    mark->setFillColor(120, 120, 132);
  }
  if (editing) {
    auto caret = display_.newRect(g, left + totalW, -size_ * 0.6f, kCaretWidth, size_ * 1.2f);
    caret->setFillColor(20, 110, 230);
  }
}

}  // namespace platform
