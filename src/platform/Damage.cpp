/*
 * Works out which parts of the screen must be drawn again. A depth-first walk hands on each
 * visible leaf with its transform, alpha and clip; survey() turns these into Appearance records,
 * and DamageTracker::update compares them with the records of its previous call, matched by object
 * address. Areas that differ are merged to keep their number low, and the whole screen is taken
 * instead when the order changed, too much is covered or the last look was invalidated.
 */
#include "Damage.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace platform {

namespace {
constexpr std::size_t kMaxAreas = 24;     // beyond this many, one rectangle round them all
constexpr float kFullShare = 0.7f;        // a damage covering this much of the screen draws it all
constexpr float kMargin = 1;              // pixels round a leaf's box that filtering may touch

using LeafFn = std::function<void(DisplayObject&, const Affine&, float, const Bounds&)>;

void walk(DisplayObject& obj, const Affine& parent, float parentAlpha, const Bounds& parentClip, const LeafFn& leaf) {
  if (!obj.isVisible || obj.removed()) return;
  // Alpha multiplies down the tree on a scale of 0 to 255: a group at 128 holding a leaf at 128
  // draws it at about 64. At 0 the whole subtree is skipped.
  const float alpha = parentAlpha * std::clamp(obj.alpha, 0.f, 255.f) / 255.f;
  if (alpha <= 0.f) return;
  Affine m = parent * obj.localTransform();
  if (obj.kind() == Kind::Group) {
    auto& group = static_cast<Group&>(obj);
    Bounds clip = parentClip;
    if (group.clip) {
      // Whole pixels, so that a clipped leaf draws the same pixels wherever its area is drawn.
      const Bounds window = m.map(*group.clip);
      clip = clip.intersection({std::round(window.xMin), std::round(window.yMin), std::round(window.xMax),
                                std::round(window.yMax)});
      if (!(clip.xMin < clip.xMax && clip.yMin < clip.yMax)) return;
    }
    for (auto& c : group.children()) walk(*c, m, alpha, clip, leaf);
    return;
  }
  if (const Bounds box = m.map(obj.localBounds()); !box.empty()) {
    // Only the translation changes: a box starting at x 10.7 moves by -0.7 to 10, keeping its size
    // and rotation.
    m.tx += std::floor(box.xMin) - box.xMin;
    m.ty += std::floor(box.yMin) - box.yMin;
  }
  leaf(obj, m, alpha, parentClip);
}

float size(const Bounds& b) { return b.width() * b.height(); }

// Whether two rectangles of whole pixels share a pixel (edges that only touch do not).
bool overlap(const Bounds& a, const Bounds& b) {
  return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

bool contains(const Bounds& outer, const Bounds& inner) {
  return outer.xMin <= inner.xMin && outer.yMin <= inner.yMin && outer.xMax >= inner.xMax && outer.yMax >= inner.yMax;
}

Bounds united(Bounds a, const Bounds& b) {
  a.merge(b);
  return a;
}

// Joins rectangles whose union costs no more to draw than the two apart, then, when too many
// remain, all of them.
void mergeAreas(std::vector<Bounds>& areas) {
  // One join ends both inner loops and starts the search over, since the grown rectangle may now
  // be cheap to join with one already passed. Each join removes an area, so this ends.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < areas.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < areas.size() && !merged; ++j) {
        const Bounds u = united(areas[i], areas[j]);
        // Two 10 by 10 squares sharing an edge have a union of 200, no more than their sum, and
        // are joined; with a gap of 5 the union is 250 and they stay apart.
        if (size(u) > size(areas[i]) + size(areas[j])) continue;
        areas[i] = u;
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
  }
  if (areas.size() <= kMaxAreas) return;
  Bounds all;
  for (const Bounds& a : areas) all.merge(a);
  areas = {all};
}

// Compared exactly, without a tolerance: the smallest difference counts as a change, which costs a
// redraw but misses none.
bool sameAffine(const Affine& a, const Affine& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

bool sameBounds(const Bounds& a, const Bounds& b) {
  return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

bool sameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A leaf's extent before the transform, its outline included.
Bounds inkBounds(const DisplayObject& leaf) {
  Bounds b = leaf.localBounds();
  const Kind k = leaf.kind();
  if (k != Kind::Rect && k != Kind::RoundedRect && k != Kind::Circle) return b;
  // Half the stroke width counts as lying outside the edge: a stroke of 4 on a 100 by 50 box gives
  // 104 by 54.
  const float half = std::max(0.f, static_cast<const Shape&>(leaf).strokeWidth / 2);
  if (b.empty() || half <= 0) return b;
  return {b.xMin - half, b.yMin - half, b.xMax + half, b.yMax + half};
}
}  // namespace

void forEachDrawn(DisplayObject& root, const Affine& base, const LeafFn& leaf) {
  walk(root, base, 255.f, Bounds::everywhere(), leaf);
}

bool Appearance::sameLook(const Appearance& o) const {
  return kind == o.kind && sameAffine(m, o.m) && alpha == o.alpha && sameBounds(local, o.local) &&
         content == o.content && sameColor(color, o.color) && sameColor(stroke, o.stroke) &&
         strokeWidth == o.strokeWidth && radius == o.radius && sameBounds(clip, o.clip);
}

void survey(DisplayObject& root, double appMs, const Bounds& screen, std::vector<Appearance>& out) {
  forEachDrawn(root, Affine{}, [&](DisplayObject& obj, const Affine& m, float alpha, const Bounds& clip) {
    Bounds area = m.map(inkBounds(obj));
    if (area.empty()) return;
    const Bounds within = screen.intersection(clip);
    // Edges move outwards to whole pixels before the screen and clip cut them: a left edge at 10
    // gives 9, a right edge at 20.3 gives 22.
    area = {std::max(within.xMin, std::floor(area.xMin - kMargin)), std::max(within.yMin, std::floor(area.yMin - kMargin)),
            std::min(within.xMax, std::ceil(area.xMax + kMargin)), std::min(within.yMax, std::ceil(area.yMax + kMargin))};
    if (!(area.xMin < area.xMax && area.yMin < area.yMax)) return;  // wholly off the screen or outside its clip: draws nothing
    Appearance a;
    a.object = &obj;
    a.kind = obj.kind();
    a.m = m;
    a.alpha = alpha;
    a.local = obj.localBounds();
    a.area = area;
    a.clip = clip;
    const Picture* picture = nullptr;
    switch (a.kind) {
      case Kind::Image: {
        auto& image = static_cast<Image&>(obj);
        picture = image.picture().get();
        a.color = image.tint;
        break;
      }
      case Kind::Text: {
        auto& text = static_cast<Text&>(obj);
        // This renders the text if its layout changed. A new picture has a new id, so changed text
        // shows as a change of content.
        picture = text.picture().get();
        a.color = text.color;
        break;
      }
      case Kind::Rect:
      case Kind::RoundedRect:
      case Kind::Circle: {
        auto& shape = static_cast<Shape&>(obj);
        a.color = shape.fill;
        a.stroke = shape.stroke;
        a.strokeWidth = shape.strokeWidth;
        a.radius = a.kind == Kind::Circle ? static_cast<Circle&>(obj).radius()
                                          : a.kind == Kind::RoundedRect ? static_cast<Rect&>(obj).radius() : 0;
        break;
      }
      case Kind::Spinner:
        a.content = static_cast<std::uint64_t>(static_cast<Spinner&>(obj).litSpoke(appMs)) + 1;
        break;
      case Kind::Group:
        break;
    }
    if (picture) {
      a.content = picture->id();
      const bool upright = m.b == 0 && m.c == 0;
      const bool oneToOne = m.a == 1 && m.d == 1 && a.local.width() == static_cast<float>(picture->width()) &&
                            a.local.height() == static_cast<float>(picture->height());
      // True for an upright picture that is resized, by its transform or by a local box of another
      // size than the picture.
      a.whole = upright && !oneToOne;
    }
    out.push_back(a);
  });
}

Damage DamageTracker::update(std::vector<Appearance> now, const Bounds& screen) {
  Damage d;
  d.full = !valid_;
  if (valid_) {
    // The old pointers serve only as keys and are not followed, since their objects may be gone by
    // now.
    std::unordered_map<const DisplayObject*, std::size_t> before;
    before.reserve(last_.size());
    for (std::size_t i = 0; i < last_.size(); ++i) before.emplace(last_[i].object, i);
    std::vector<bool> seen(last_.size(), false);
    // Index in the last look of the latest leaf found there; it rises as long as the order holds.
    // A, B, C followed by A, C, B gives 0, 2, 1, and the step down makes the damage full. Added
    // and removed leaves do not disturb it.
    std::size_t previous = 0;
    bool anyBefore = false;
    for (const Appearance& n : now) {
      const auto it = before.find(n.object);
      if (it == before.end()) {
        d.areas.push_back(n.area);
        continue;
      }
      const std::size_t i = it->second;
      seen[i] = true;
      // Drawn in another order: whatever lay over what may now lie under it.
      if (anyBefore && i < previous) d.full = true;
      anyBefore = true;
      previous = i;
      if (!last_[i].sameLook(n)) {
        // The old area must show again what lay beneath the leaf, the new one the leaf itself.
        d.areas.push_back(last_[i].area);
        d.areas.push_back(n.area);
      }
    }
    for (std::size_t i = 0; i < last_.size(); ++i)
      if (!seen[i]) d.areas.push_back(last_[i].area);
    // A scaled copy touched by an area is taken whole, which may reach further copies.
    for (bool grown = !d.full; grown;) {
      // A grown area may now overlap others or reach another scaled copy, so merging and checking
      // repeat until a round grows nothing.
      mergeAreas(d.areas);
      grown = false;
      for (const Appearance& n : now) {
        if (!n.whole) continue;
        for (Bounds& area : d.areas)
          if (overlap(area, n.area) && !contains(area, n.area)) {
            area.merge(n.area);
            grown = true;
          }
      }
    }
    // Pixels shared by two areas count twice, so this sum is never too low.
    float covered = 0;
    for (const Bounds& a : d.areas) covered += size(a);
    if (covered >= kFullShare * size(screen)) d.full = true;
  }
  // Full damage carries no rectangles, so readers must test full before taking an empty list for
  // no change.
  if (d.full) d.areas.clear();
  // The new look replaces the old one at once, so a caller must draw the returned damage: the next
  // update does not report it again.
  last_ = std::move(now);
  valid_ = true;
  return d;
}

}  // namespace platform
