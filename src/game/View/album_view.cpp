/*
 * Builds the album from a shared frame, which holds the fixed header and a replaceable list group,
 * and a view that fills the list from two models' finish events. Each report empties the list and
 * redraws it for its own tab, so the last report decides which one shows. A tap runs from its area
 * through the frame's callback and leaves as the view's tap event. Tab taps are reported the same
 * way and switch nothing here; the active marks are plain numbers sent out as events, separate
 * from the strips.
 */
#include "View/album_view.hpp"

#include <algorithm>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr float kHeaderHeight = 112;
constexpr float kStripHeight = 96;
constexpr float kLowestShown = 233;  // above the bottom edge: the top of the tallest bottom placement
constexpr float kEntryWidth = 560, kEntryHeight = 120, kListMargin = 20;
constexpr float kLabelCentre = 260;  // the label area of the entry frame, about x 100 to 420 of it
constexpr float kLabelGap = 12;
constexpr float kCellPitchX = 200, kCellPitchY = 332;
constexpr float kThumbnailWidth = 170;
constexpr std::uint8_t kDimmed = 150;

// The cast drops the fraction, so 30.9 becomes "30"; to_string on the double itself would print
// six decimals.
std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace

// Walks down through nested groups, so the digits inside an entry are reached too. Each image's
// tint is replaced, not combined with an earlier one.
void dim(platform::DisplayObject& obj) {
  if (auto* image = dynamic_cast<platform::Image*>(&obj)) image->tint = {kDimmed, kDimmed, kDimmed, 255};
  if (auto* group = dynamic_cast<platform::Group*>(&obj))
    for (const auto& child : group->children()) dim(*child);
}

// The order of creation is the stacking order: backdrop, drag area, list, then the cover and
// header above them. clearList counts on the first two when it puts a new list back at index 2.
AlbumFrame::AlbumFrame(App& app, platform::Group& parent, Tapped tapped) : app_(app), tapped_(std::move(tapped)) {
  auto& display = app_.rt.display;
  const float W = app_.config.W;
  group_ = display.newGroup(&parent);
  newBackdrop(app_, group_.get(), 0xFF, 0xFB, 0xF4, 255);
  dragArea_ = newHitArea(app_, group_.get(), 0, listTop(), W, app_.config.H - listTop(), "");
  held_ += dragArea_->addTouchListener([this](const platform::TouchEvent& e) {
    drag(e);
    return true;
  });
  list_ = display.newGroup(group_.get());
  list_->y = listTop();

  // Over the list: what scrolls up under the header is neither seen nor tapped.
  auto cover = display.newRect(group_.get(), 0, 0, W, listTop());
  cover->setFillColor(0xFF, 0xFB, 0xF4);
  cover->blocksTouches = true;
  auto header = newImage(app_, group_.get(), "Images/album/header.png");
  header->x = W / 2;
  header->y = kHeaderHeight / 2;
  charm_ = std::make_unique<Digits>(app_, group_.get(), whole(app_.playerInfo.num("strength", 30)), "Images/number", 370, 54);
  roses_ = std::make_unique<Digits>(app_, group_.get(), whole(app_.user_model.num("item", 0)),
                                    "Images/number", 554, 54);
  for (auto* row : {charm_.get(), roses_.get()}) row->group()->xScale = row->group()->yScale = 0.9f;

  storyStrip_ = newImage(app_, group_.get(), "Images/album/tab/story.png");
  stillStrip_ = newImage(app_, group_.get(), "Images/album/tab/still.png");
  for (const auto& strip : {storyStrip_, stillStrip_}) {
    strip->x = W / 2;
    strip->y = kHeaderHeight + kStripHeight / 2;
  }
  addTapArea(*group_, 0, kHeaderHeight, W / 2, kStripHeight, "story", nullptr);
  addTapArea(*group_, W / 2, kHeaderHeight, W / 2, kStripHeight, "still", nullptr);
  // Replaces the empty group made above and gives the two strips, which share one place, their
  // first visibility.
  clearList("story");
}

AlbumFrame::~AlbumFrame() { group_->removeSelf(); }

float AlbumFrame::listTop() const { return kHeaderHeight + kStripHeight; }

// Swaps in a new group instead of removing entries one by one, so a reference returned earlier
// must not be used after the next call. With the height back at 0 the list cannot be dragged until
// content is added. A tab other than "still" counts as the story tab.
platform::Group& AlbumFrame::clearList(const std::string& tab) {
  list_->removeSelf();
  list_ = app_.rt.display.newGroup(group_.get());
  group_->insert(2, list_);  // above the backdrop and the drag area, under the header
  list_->y = listTop();
  contentHeight_ = 0;
  shownTab_ = tab;
  storyStrip_->isVisible = tab != "still";
  stillStrip_->isVisible = tab == "still";
  app_.rt.markDirty();
  return *list_;
}

void AlbumFrame::setContentHeight(float height) { contentHeight_ = height; }

void AlbumFrame::drag(const platform::TouchEvent& e) {
  if (e.phase == platform::TouchPhase::Began) {
    app_.rt.display.setFocus(dragArea_);
    dragFrom_ = list_->y;
    return;
  }
  if (e.phase != platform::TouchPhase::Moved) return;
  // With a screen height of 1136 the room is 1136 - 233 - 208 = 695. Ten entries are 1330 high, so
  // the list's y may go from 208 up to 208 - 635 = -427. Shorter content gives min 0 and stays
  // put; that also keeps the lower bound from passing the upper one, which std::clamp requires.
  const float room = app_.config.H - kLowestShown - listTop();
  const float lowest = listTop() + std::min(0.f, room - contentHeight_);
  list_->y = std::clamp(dragFrom_ + (e.y - e.yStart), lowest, listTop());
}

void AlbumFrame::addTapArea(platform::Group& parent, float left, float top, float w, float h, const std::string& value,
                            const json& params) {
  auto area = newHitArea(app_, &parent, left, top, w, h, value, params);
  // The handler keeps its own copies of value and params, because the caller's references may end
  // long before a tap.
  held_ += area->addTapListener([this, value, params](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    tapped_(value, params);
    return true;
  });
}

void AlbumFrame::addEntry(int row, const std::string& label, long long number, bool locked, const std::string& value,
                          const json& params) {
  const float W = app_.config.W;
  auto entry = app_.rt.display.newGroup(list_.get());
  entry->y = kListMargin + static_cast<float>(row) * kRowPitch;
  auto frame = newImage(app_, entry.get(), "Images/album/frame.png");
  frame->x = W / 2;
  frame->y = kEntryHeight / 2;
  const float frameLeft = (W - kEntryWidth) / 2;
  Digits digits(app_, entry.get(), std::to_string(number), "Images/album/number");
  const float digitsWidth = digits.group()->width();
  // Label and number are centred together on the label area. At W 640 its centre is 300: a label
  // 100 wide and digits 40 wide start at 300 - 20 - 56 = 224, the digits begin at 336 and the pair
  // ends at 376.
  float left = frameLeft + kLabelCentre - digitsWidth / 2;
  if (!label.empty()) {
    auto picture = newImage(app_, entry.get(), label);
    left -= (picture->width() + kLabelGap) / 2;
    picture->x = left + picture->width() / 2;
    picture->y = kEntryHeight / 2;
    left += picture->width() + kLabelGap;
  }
  digits.group()->x = left + digitsWidth / 2;
  digits.group()->y = kEntryHeight / 2;
  // Comes after the pictures and digits are in the entry, as dim reaches just the children already
  // there.
  if (locked) dim(*entry);
  addTapArea(*entry, frameLeft, 0, kEntryWidth, kEntryHeight, value, params);
  // The last call wins, so rows must be added from the top down. Row 9 starts at 20 + 9 * 130 =
  // 1190 and gives 1330.
  setContentHeight(entry->y + kEntryHeight + kListMargin);
}

album_view::album_view(App& app) : app_(app) {}

void album_view::create(platform::Group& parent, const std::string& type) {
  destroy();
  frame_ = std::make_unique<AlbumFrame>(app_, parent, [this](const std::string& value, const json& params) {
    dispatchEvent({kTapEvent, {{"value", value}, {"params", params}}});
  });
  footer_ = app_.footer.make();
  footer_->show(*frame_->group());
  held_ += app_.story_model.listen([this](const Event& e) {
    if (e.name == story_model::kGetListFinishEvent) createStoryContents(e["data"]);
  });
  held_ += app_.still_model.listen([this](const Event& e) {
    if (e.name == still_model::kGetListFinishEvent) createStillContents(e["data"]);
  });
  const bool still = type == "still";
  // The marks go out last, when the screen and its model listeners are in place.
  changeStoryBtn(still ? 0 : 1);
  changeStillBtn(still ? 1 : 0);
}

void album_view::createStoryContents(const json& records) {
  if (!frame_) return;
  frame_->clearList("story");
  int row = 0;
  for (const json& record : records.is_array() ? records : json::array()) {
    if (!record.is_object()) continue;
    // A record without an id takes its row, counted from 0, so the first one becomes the prologue.
    // Skipped non-objects use up no row.
    const long long id = static_cast<long long>(numberOf(record, "id", row));
    const bool locked = numberOf(record, "unlock", 0) == 0 && !app_.flags.isTested;
    // The prologue and the chapters after the thirteenth show their number alone.
    const std::string label = id >= 1 && id <= 13 ? "Images/album/chapter.png" : "";
    frame_->addEntry(row++, label, id, locked, locked ? "lock" : "unlock", record);
  }
}

void album_view::createStillContents(const json& records) {
  if (!frame_) return;
  auto& list = frame_->clearList("still");
  const float W = app_.config.W;
  int index = 0;
  for (const json& record : records.is_array() ? records : json::array()) {
    if (!record.is_object()) continue;
    // The remainder picks the column around the centre and the quotient the row: index 4 lands at
    // W / 2 and y 20 + 332 = 352.
    const float x = W / 2 + static_cast<float>(index % 3 - 1) * kCellPitchX;
    const float y = kListMargin + static_cast<float>(index / 3) * kCellPitchY;
    ++index;
    auto cell = app_.rt.display.newGroup(&list);
    cell->x = x;
    cell->y = y;
    auto frame = newImage(app_, cell.get(), "Images/album/still/frame.png");
    frame->x = 0;
    frame->y = frame->height() / 2;
    // Unlike the chapters, stills stay locked in test mode.
    const bool locked = numberOf(record, "unlock", 0) == 0;
    const long long id = static_cast<long long>(numberOf(record, "id", index));
    auto thumbnail = newImage(app_, cell.get(), "Images/album/still/list/" + std::to_string(id) + ".jpg");
    if (thumbnail->width() > 0) thumbnail->xScale = thumbnail->yScale = kThumbnailWidth / thumbnail->width();
    thumbnail->x = 0;
    thumbnail->y = frame->y;
    thumbnail->isVisible = !locked;
    json params = record;
    params["id"] = id;  // a record without its number is the still at its place in the list
    frame_->addTapArea(*cell, -frame->width() / 2, 0, frame->width(), frame->height(),
                       locked ? "lock-album" : "unlock-album", params);
    frame_->setContentHeight(y + frame->height() + kListMargin);
  }
}

// Leaves the other tab's mark alone, so a switch needs both calls.
void album_view::changeStoryBtn(int state) {
  storyBtn_ = state;
  dispatchEvent({kCreateStoryBtnChangeBtnEvent, {{"type", state}}});
}

void album_view::changeStillBtn(int state) {
  stillBtn_ = state;
  dispatchEvent({kCreateStillBtnChangeBtnEvent, {{"type", state}}});
}

// The footer goes while the group it was shown in still exists, and the model listeners go before
// the frame they draw into. A second call does nothing.
void album_view::destroy() {
  if (!frame_) return;
  footer_.reset();
  held_.clear();
  frame_.reset();
}

}  // namespace game
