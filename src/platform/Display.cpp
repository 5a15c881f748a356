/*
 * Holds the tree of display objects and the pictures they draw. Display makes objects, positions
 * them and adds them to a group or the stage. Groups share ownership of their children, while a
 * child has a plain pointer to its parent, which insert, detach and markRemoved keep in step with
 * the child lists. Transforms combine along the tree for bounds and hit tests. Text renders its
 * picture on demand, and image files are cached within a byte budget.
 */
#include "Display.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Fonts.hpp"
#include "LineBreak.hpp"
#include "Log.hpp"

namespace platform {

namespace {
// Ids start at 1, so 0 can mean no picture in Appearance::content; being atomic, the counter gives
// distinct ids across threads.
std::atomic<std::uint64_t> nextPictureId{1};

Point referenceOf(const Bounds& b, ReferencePoint where) {
  // An empty extent has no corners or centre, so the object's own origin stands in for them all.
  if (b.empty()) return {0, 0};
  const float cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  switch (where) {
    case ReferencePoint::TopLeft: return {b.xMin, b.yMin};
    case ReferencePoint::TopCenter: return {cx, b.yMin};
    case ReferencePoint::TopRight: return {b.xMax, b.yMin};
    case ReferencePoint::CenterLeft: return {b.xMin, cy};
    case ReferencePoint::Center: return {cx, cy};
    case ReferencePoint::CenterRight: return {b.xMax, cy};
    case ReferencePoint::BottomLeft: return {b.xMin, b.yMax};
    case ReferencePoint::BottomCenter: return {cx, b.yMax};
    case ReferencePoint::BottomRight: return {b.xMax, b.yMax};
  }
  return {cx, cy};
}
}  // namespace

// Takes over the surface and frees it at the end; a null surface gives a size of 0 by 0.
Picture::Picture(SDL_Surface* surface) : surface_(surface), id_(nextPictureId++) {}
Picture::~Picture() { SDL_FreeSurface(surface_); }
int Picture::width() const { return surface_ ? surface_->w : 0; }
int Picture::height() const { return surface_ ? surface_->h : 0; }

// Changes the point that x and y refer to without moving the object. The new position is computed
// first, while the transform still uses the old reference. An unscaled 100 by 40 box with its
// top-left reference at (10, 20), set to Center, gets reference (50, 20) and position (60, 40).
void DisplayObject::setReferencePoint(ReferencePoint where) {
  const Point ref = referenceOf(localBounds(), where);
  const Point pos = localTransform().apply(ref);
  x = pos.x;
  y = pos.y;
  xReference = ref.x;
  yReference = ref.y;
}

void DisplayObject::removeSelf() {
  // Detaching may drop the last other pointer to this object, so one is held until markRemoved has
  // run.
  auto keep = shared_from_this();
  if (parent_) parent_->detach(this);
  markRemoved();
}

// Removal is final: the object takes no new listeners and Group::insert refuses it. Clearing the
// lists also ends the connections that others still hold.
void DisplayObject::markRemoved() {
  removed_ = true;
  touch_.clear();
  tap_.clear();
}

void DisplayObject::toFront() {
  if (!parent_) return;
  // Without this pointer, detach could destroy the object before it is inserted again as the last
  // child, which is drawn on top.
  auto keep = shared_from_this();
  Group* p = parent_;
  p->detach(this);
  p->insert(keep);
}

// Applies from right to left: the reference point goes to the origin, scaling and rotation act
// about it, and then it lands at (x, y). In another order the object would scale or turn about a
// different point.
Affine DisplayObject::localTransform() const {
  return Affine::translate(x, y) * Affine::rotate(rotation) * Affine::scale(xScale, yScale) *
         Affine::translate(-xReference, -yReference);
}

Affine DisplayObject::worldTransform() const {
  Affine m = localTransform();
  // Each parent goes on the left, so the object's own transform applies first and the outermost
  // group's last.
  for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

Bounds DisplayObject::contentBounds() const { return worldTransform().map(localBounds()); }

Connection DisplayObject::addTouchListener(TouchListener fn) {
  // The empty Connection returned here reports itself as not connected.
  if (removed_) return {};
  return touch_.add(std::move(fn));
}

Connection DisplayObject::addTapListener(TapListener fn) {
  if (removed_) return {};
  return tap_.add(std::move(fn));
}

// Listeners run until one returns true. When none does, blocksTouches decides, read after they
// have run.
bool DisplayObject::dispatchTouch(const TouchEvent& e) {
  return touch_.until([&](TouchListener& fn) { return fn(e); }) || blocksTouches;
}

bool DisplayObject::dispatchTap(const TapEvent& e) {
  return tap_.until([&](TapListener& fn) { return fn(e); }) || blocksTouches;
}

void Group::insert(const ObjectPtr& child) { insert(children_.size(), child); }

void Group::insert(std::size_t index, const ObjectPtr& child) {
  if (!child || child.get() == this || child->removed_) return;
  // The argument may refer to the very list entry that detach erases, so a copy keeps the object
  // alive and reachable.
  auto keep = child;
  if (child->parent_) child->parent_->detach(child.get());
  // Clamped after detaching, since a move within the same group shortens the list: moving A of A,
  // B, C to index 3 leaves two children, and A goes in at 2, the end.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->parent_ = this;
}

// Clears the parent pointer before erasing, because erasing may destroy the child. An object that
// is not in the list is left alone.
void Group::detach(DisplayObject* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      child->parent_ = nullptr;
      children_.erase(it);
      return;
    }
  }
}

// Marks the whole subtree removed. A child held elsewhere may outlive this group, so its parent
// pointer is cleared before the list goes.
void Group::markRemoved() {
  DisplayObject::markRemoved();
  for (auto& c : children_) {
    c->parent_ = nullptr;
    c->markRemoved();
  }
  children_.clear();
}

// The children's extents joined in this group's coordinates; hidden children count too, and the
// group's clip does not cut the result.
Bounds Group::localBounds() const {
  Bounds b;
  for (auto& c : children_) b.merge(c->localTransform().map(c->localBounds()));
  return b;
}

void Shape::setFillColor(int r, int g, int b, int a) {
  fill = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
          static_cast<std::uint8_t>(a)};
}

void Shape::setStrokeColor(int r, int g, int b, int a) {
  stroke = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(a)};
}

Text::Text(Display& display, std::string text, float size, bool bold, float wrapWidth, Align align)
    : DisplayObject(Kind::Text), display_(display), text_(std::move(text)), size_(size), bold_(bold),
      wrapWidth_(wrapWidth), align_(align) {
  layout();
}

void Text::setFillColor(int r, int g, int b, int a) {
  color = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
           static_cast<std::uint8_t>(a)};
}

void Text::setText(std::string text) {
  if (text == text_) return;
  // Keep the same edge or corner in place when the extent changes.
  const Bounds before = localBounds();
  // Where the reference lies along the extent, 0 at the left and 1 at the right, or the middle if
  // there was no width. For a reference at the right edge of an extent from 0 to 80 that grows to
  // 120, fx is 1 and the reference becomes 120; x stays, so the text grows to the left.
  const float fx = before.width() > 0 ? (xReference - before.xMin) / before.width() : .5f;
  const float fy = before.height() > 0 ? (yReference - before.yMin) / before.height() : .5f;
  text_ = std::move(text);
  layout();
  const Bounds after = localBounds();
  xReference = after.xMin + fx * after.width();
  yReference = after.yMin + fy * after.height();
}

void Text::layout() {
  Fonts& fonts = display_.fonts();
  const int px = static_cast<int>(std::lround(size_));
  lineWidths_.clear();
  // The old picture no longer matches the lines; picture() renders a new one when next asked.
  picture_.reset();
  lines_ = lineBreaker().wrap(text_, wrapWidth_, [&](std::string_view s) { return fonts.measure(s, px, bold_); });
  for (const std::string& line : lines_) lineWidths_.push_back(fonts.measure(line, px, bold_));
  lineHeight_ = fonts.lineHeight(px, bold_);
  float widest = 0;
  for (float w : lineWidths_) widest = std::max(widest, w);
  // A line that keeps closing punctuation may be wider than the wrap width: the text is as wide
  // as that line, so nothing of it is cut off.
  w_ = std::max(wrapWidth_, widest);
  h_ = lineHeight_ * static_cast<float>(lines_.size());
}

// Renders on first use and keeps the result until the next layout(). Without a font or a canvas it
// returns null and keeps nothing, so the next call tries again.
const std::shared_ptr<Picture>& Text::picture() {
  if (picture_ || w_ < 1 || h_ < 1) return picture_;
  TTF_Font* font = display_.fonts().font(static_cast<int>(std::lround(size_)), bold_);
  if (!font) return picture_;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(std::ceil(w_)),
                                                       static_cast<int>(std::ceil(h_)), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) return picture_;
  // Empty pixels are white with zero alpha, so smoothing across a glyph's edge mixes in no dark
  // colour.
  SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 255, 255, 255, 0));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].empty()) continue;
    // Glyphs are drawn white and the text's colour is kept apart, so setFillColor needs no new
    // picture.
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, lines_[i].c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) continue;
    // Without blending, the blit copies the glyphs' alpha as it is.
    SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
    float left = 0;
    // In a text 200 wide, a line of 150 starts at 25 when centred and at 50 when aligned right.
    if (align_ == Align::Center) left = (w_ - lineWidths_[i]) / 2;
    if (align_ == Align::Right) left = w_ - lineWidths_[i];
    SDL_Rect dst{static_cast<int>(std::lround(left)), static_cast<int>(std::lround(lineHeight_ * static_cast<float>(i))),
                 glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs, nullptr, canvas, &dst);
    SDL_FreeSurface(glyphs);
  }
  picture_ = std::make_shared<Picture>(canvas);
  return picture_;
}

Display::Display(Fonts& fonts, Log& log, float width, float height)
    : fonts_(fonts), log_(log), width_(width), height_(height), stage_(std::make_shared<Group>()) {}

// Puts the top-left corner of the extent, not the object's origin, at (left, top): an extent
// starting at -20 placed at left 100 gets x 120. Without a parent the object goes on the stage.
template <class T>
std::shared_ptr<T> Display::place(Group* parent, std::shared_ptr<T> obj, float left, float top) {
  const Bounds b = obj->localBounds();
  if (!b.empty()) {
    obj->x = left - b.xMin;
    obj->y = top - b.yMin;
  }
  (parent ? *parent : *stage_).insert(obj);
  return obj;
}

std::shared_ptr<Group> Display::newGroup(Group* parent) {
  auto g = std::make_shared<Group>();
  (parent ? *parent : *stage_).insert(g);
  return g;
}

// A file that cannot be loaded still gives an image object, without a picture and of size 0 by 0.
std::shared_ptr<Image> Display::newImage(Group* parent, const std::filesystem::path& file, float left, float top) {
  auto pic = loadPicture(file);
  const float w = pic ? static_cast<float>(pic->width()) : 0.f;
  const float h = pic ? static_cast<float>(pic->height()) : 0.f;
  return place(parent, std::make_shared<Image>(pic, w, h), left, top);
}

std::shared_ptr<Rect> Display::newRect(Group* parent, float left, float top, float w, float h) {
  return place(parent, std::make_shared<Rect>(w, h), left, top);
}

std::shared_ptr<Rect> Display::newRoundedRect(Group* parent, float left, float top, float w, float h, float radius) {
  return place(parent, std::make_shared<Rect>(w, h, radius), left, top);
}

std::shared_ptr<Circle> Display::newCircle(Group* parent, float cx, float cy, float radius) {
  return place(parent, std::make_shared<Circle>(radius), cx - radius, cy - radius);
}

std::shared_ptr<Text> Display::newText(Group* parent, const std::string& text, float left, float top, float size,
                                       bool bold, float wrapWidth, Align align) {
  return place(parent, std::make_shared<Text>(*this, text, size, bold, wrapWidth, align), left, top);
}

std::shared_ptr<Spinner> Display::newSpinner(Group* parent, float left, float top, float w, float h) {
  return place(parent, std::make_shared<Spinner>(w, h), left, top);
}

// The counter pictureLoads_ rises with each hit and each successful load, so `used` orders the
// entries by last use. Failures are not cached, and a later call tries the file again.
std::shared_ptr<Picture> Display::loadPicture(const std::filesystem::path& file) {
  const std::string key = file.string();
  auto it = pictures_.find(key);
  if (it != pictures_.end()) {
    it->second.used = ++pictureLoads_;
    return it->second.picture;
  }
  SDL_Surface* loaded = IMG_Load(key.c_str());
  if (!loaded) {
    log_.line("image not found: " + key);
    return nullptr;
  }
  // One pixel format for every picture, so drawing never converts on the fly.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) {
    log_.line("image not decodable: " + key);
    return nullptr;
  }
  auto pic = std::make_shared<Picture>(s);
  pictures_[key] = {pic, ++pictureLoads_};
  // Pitch times height is the size in bytes; forgetPicture and trimPictures subtract the same
  // product, which keeps the total true.
  pictureBytes_ += static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h);
  // The local `pic` still shares the new picture, so trimming cannot drop it.
  if (pictureBytes_ > kPictureBudget) trimPictures();
  return pic;
}

// The next load reads the file again, while those who hold the old picture keep it.
void Display::forgetPicture(const std::filesystem::path& file) {
  auto it = pictures_.find(file.string());
  if (it == pictures_.end()) return;
  SDL_Surface* s = it->second.picture->surface();
  pictureBytes_ -= static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h);
  pictures_.erase(it);
}

// Drops pictures that only the cache holds, longest unused first, until the total is at most half
// the budget, which leaves room before the next trim. Pictures in use stay, so the total may
// remain higher.
void Display::trimPictures() {
  // Erasing from a std::map leaves iterators to other entries valid, so these can be sorted and
  // then erased one by one.
  std::vector<std::map<std::string, Cached>::iterator> unused;
  for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
    if (it->second.picture.use_count() == 1) unused.push_back(it);
  std::sort(unused.begin(), unused.end(), [](const auto& a, const auto& b) { return a->second.used < b->second.used; });
  for (const auto& it : unused) {
    if (pictureBytes_ <= kPictureBudget / 2) break;
    SDL_Surface* s = it->second.picture->surface();
    pictureBytes_ -= static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h);
    pictures_.erase(it);
  }
}

namespace {
// Collects the objects under the point that have listeners, front to back, each group after its
// children. The result tells whether anything was hit, with or without listeners, so a group
// counts as hit through a child that has none.
bool collectHits(const ObjectPtr& obj, const Affine& parentWorld, Point p, std::vector<ObjectPtr>& out) {
  if (obj->removed()) return false;
  const bool shown = obj->isVisible && obj->alpha > 0;
  if (!shown && !obj->isHitTestable) return false;
  const Affine world = parentWorld * obj->localTransform();
  bool hit = false;
  if (obj->kind() == Kind::Group) {
    auto& group = static_cast<Group&>(*obj);
    // The clip is in the group's own coordinates, so the point is mapped back into them; a group
    // scaled to 0 has no inverse and cannot be hit.
    if (group.clip && !(world.invertible() && group.clip->contains(world.inverse().apply(p)))) return false;
    // Children run from last to first because the last is drawn on top. The call stands before the
    // `||` so that siblings behind a hit are still visited.
    for (auto it = group.children().rbegin(); it != group.children().rend(); ++it)
      hit = collectHits(*it, world, p, out) || hit;
  } else if (world.invertible()) {
    hit = obj->hitLocal(world.inverse().apply(p));
  }
  if (hit && obj->hasListeners()) out.push_back(obj);
  return hit;
}

// Searches in the same order as collectHits but ignores positions and clips. A match inside a
// group wins over the group itself, and an object without listeners does not match.
ObjectPtr findValue(const ObjectPtr& obj, const std::string& value) {
  if (obj->removed()) return nullptr;
  const bool shown = obj->isVisible && obj->alpha > 0;
  if (!shown && !obj->isHitTestable) return nullptr;
  if (obj->kind() == Kind::Group) {
    auto& children = static_cast<Group&>(*obj).children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (auto found = findValue(*it, value)) return found;
  }
  return obj->value == value && obj->hasListeners() ? obj : nullptr;
}
}  // namespace

// The walk starts from the identity, so the point is in the coordinates that the root's own
// transform maps to.
std::vector<ObjectPtr> hitTest(const ObjectPtr& root, Point p) {
  std::vector<ObjectPtr> out;
  collectHits(root, Affine{}, p, out);
  return out;
}

ObjectPtr findByValue(const ObjectPtr& root, const std::string& value) { return findValue(root, value); }

}  // namespace platform
