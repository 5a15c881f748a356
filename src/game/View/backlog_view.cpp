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
  const float end = std::max(0.f, list_->scrollHeight() - frame_);
  if (dy < 0 && list_->scrollY() >= end) return hide();
  list_->scrollTo(list_->scrollY() - dy * kNotch);
}

void backlog_view::hide() {
  held_.clear();
  list_.reset();
  if (holder_) holder_->removeSelf();
  holder_.reset();
}

}  // namespace game
