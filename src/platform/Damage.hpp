#pragma once
// What the screen shows, leaf by leaf, and where that changed since the last look: the painter
// draws only there. Display objects are plain fields that anyone may set, so changes are found by
// comparing what each drawn leaf looks like now with what it looked like at the last draw.
#include <cstdint>
#include <functional>
#include <vector>

#include "Display.hpp"

namespace platform {

// Calls `leaf` for every leaf of `root` that draws, in drawing order, with the transform it is
// drawn with, its alpha (0..255) down the tree and the window its groups' clips leave it (in
// the coordinates `base` maps to; `Bounds::everywhere()` when none cuts it). The transform is
// shifted by less than a pixel so that the top-left corner of the leaf's box lies on a whole
// pixel: what moves by less than a pixel draws the same pixels, and costs no drawing.
void forEachDrawn(DisplayObject& root, const Affine& base,
                  const std::function<void(DisplayObject& leaf, const Affine& m, float alpha, const Bounds& clip)>& leaf);

// How one leaf shows: everything its pixels depend on.
struct Appearance {
  DisplayObject* object = nullptr;  // drawn from the survey, before anything else runs
  Kind kind = Kind::Group;
  Affine m;                   // as drawn
  float alpha = 0;            // as drawn, down the tree
  Bounds local;               // its extent before the transform
  std::uint64_t content = 0;  // the picture's id (images, texts), the lit spoke + 1 (spinners)
  Color color, stroke;        // tint, fill or text colour; outline
  float strokeWidth = 0, radius = 0;
  // Whole pixels on screen that drawing it may touch, within its clip.
  Bounds area;
  // Where its groups let it draw, in whole pixels; `Bounds::everywhere()` when nothing cuts it.
  Bounds clip = Bounds::everywhere();
  // Drawn as one scaled copy of its picture, which comes out differently when a clip cuts it:
  // an area that touches it must take it whole.
  bool whole = false;

  bool sameLook(const Appearance& o) const;
};

// What `root` shows within `screen`, leaf by leaf in drawing order; `appMs` drives spinners.
void survey(DisplayObject& root, double appMs, const Bounds& screen, std::vector<Appearance>& out);

// Where the pixels must be drawn again: every changed leaf's old and new area, merged into a few
// rectangles of whole pixels; or all of the screen.
struct Damage {
  bool full = false;
  std::vector<Bounds> areas;
  bool empty() const { return !full && areas.empty(); }
};

// Keeps what the screen showed at the last draw and compares the next look with it.
class DamageTracker {
 public:
  // Compares `now` with the last look and keeps it. A leaf that moved, turned, scaled, faded,
  // changed its picture, text, colour or spinner step, came or went damages its old and new
  // areas; a change in drawing order, or a damage covering most of the screen, damages it all.
  Damage update(std::vector<Appearance> now, const Bounds& screen);
  // The pixels are lost (a new surface, a window shown again): the next update damages all.
  void invalidate() { valid_ = false; }
  // The look of the last update, in drawing order.
  const std::vector<Appearance>& shown() const { return last_; }

 private:
  std::vector<Appearance> last_;
  bool valid_ = false;
};

}  // namespace platform
