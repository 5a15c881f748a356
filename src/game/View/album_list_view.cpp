/*
 * Builds the album's story list: `create` sets up a frame with a footer and a back area, then
 * waits for the story model's finish event, whose data `createStoryContents` turns into entries.
 * Taps in the frame leave as `kTapEvent`, and `destroy` drops the listener before the frame.
 */
#include "View/album_list_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

album_list_view::album_list_view(App& app) : app_(app) {}

void album_list_view::create(platform::Group& parent) {
  destroy();
  frame_ = std::make_unique<AlbumFrame>(app_, parent, [this](const std::string& value, const json& params) {
    dispatchEvent({kTapEvent, {{"value", value}, {"params", params}}});
  });
  const float W = app_.config.W, H = app_.config.H;
  auto bar = newImage(app_, frame_->group().get(), "Images/album/list/footer.png");
  bar->x = W / 2;
  bar->y = H - bar->height() / 2;
  bar->blocksTouches = true;
  frame_->addTapArea(*frame_->group(), 0, H - bar->height(), W / 4, bar->height(), "back", nullptr);
  held_ += app_.story_model.listen([this](const Event& e) {
    if (e.name == story_model::kGetFinishEvent) createStoryContents(e["data"]);
  });
}

void album_list_view::createStoryContents(const json& record) {
  if (!frame_) return;
  // Emptied first, so a repeated answer does not double the entries.
  frame_->clearList("story");
  const json opened = record.is_object() ? record.value("ss_id", json()) : json();
  const double ssId = toNumber(opened).value_or(0).get<double>();
  for (int n = 1; n <= kEntries; ++n) {
    // With "ss_id" 3, entries 1 to 3 are open and 4 onwards locked; a missing or unreadable id
    // counts as 0 and locks all, unless `isTested` is set.
    const bool locked = ssId < n && !app_.flags.isTested;
    frame_->addEntry(n - 1, "Images/album/story.png", n, locked, locked ? "lock" : "unlock",
                     {{"id", n}, {"ss_id", opened}});
  }
}

void album_list_view::destroy() {
  if (!frame_) return;
  held_.clear();
  frame_.reset();
}

}  // namespace game
