/*
 * Draws pictures side by side and centres the row on its group's origin. Digits makes one picture
 * path per character and IconRow repeats a single path; both pass the list to PictureRow::draw,
 * which throws the old row away and builds a new one, so callers just set the new value.
 */
#include "Module/number.hpp"

#include "App.hpp"
#include "Module/display.hpp"
#include "platform/Utf8.hpp"

namespace game {

PictureRow::PictureRow(App& app, platform::Group* parent, float x, float y, float baseGap, float spacing)
    : app_(app), group_(app.rt.display.newGroup(parent)), gap_(baseGap + spacing) {
  group_->x = x;
  group_->y = y;
}

void PictureRow::draw(const std::vector<std::string>& pictures) {
  if (row_) row_->removeSelf();
  row_ = app_.rt.display.newGroup(group_.get());
  float left = 0;
  for (const std::string& p : pictures) {
    auto pic = newImage(app_, row_.get(), p, platform::Base::Resource, left, 0);
    // With the base gap of 2 and no spacing, digits 10 wide start at 0, 12 and 24.
    left += pic->width() + gap_;
  }
  // Centre the row on the group's origin.
  const platform::Bounds b = row_->localBounds();
  if (!b.empty()) {
    row_->x = -(b.xMin + b.xMax) / 2;
    row_->y = -(b.yMin + b.yMax) / 2;
  }
  app_.rt.markDirty();
}

Digits::Digits(App& app, platform::Group* parent, const std::string& value, std::string folder, float x, float y,
               float spacing)
    : PictureRow(app, parent, x, y, 2, spacing), folder_(std::move(folder)) {
  text(value);
}

void Digits::text(const std::string& value) {
  std::vector<std::string> pictures;
  for (const std::string& ch : platform::utf8::split(value)) pictures.push_back(folder_ + "/" + ch + ".png");
  draw(pictures);
}

IconRow::IconRow(App& app, platform::Group* parent, std::string image, int num, float width)
    : PictureRow(app, parent, 0, 0, 0, width), image_(std::move(image)) {
  text(num);
}

// A negative count draws nothing; unclamped, the cast would turn it into a huge vector size.
void IconRow::text(int num) { draw(std::vector<std::string>(static_cast<std::size_t>(std::max(0, num)), image_)); }

}  // namespace game
