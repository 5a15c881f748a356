/*
 * Draws display objects through an SDL renderer, either a whole tree with draw or only what
 * changed with paint. paint surveys the layers, lets the tracker compare the result with what was
 * shown before, and redraws the leaves that meet each damaged area. Both go through drawWithin,
 * which sets the clip, and drawLeaf, which picks the routine for the kind. Textures are kept
 * between frames, by picture and, for turned pictures on a software renderer, by transform as
 * well. They belong to the renderer, so it must outlive the painter.
 */
#include "Painter.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr float kPi = 3.14159265358979f;

// Both alphas run from 0 to 255 and multiply: 128 with 128 gives 64.25, rounded to 64.
SDL_Color withAlpha(Color c, float alpha) {
  const float a = std::clamp(static_cast<float>(c.a) * alpha / 255.f, 0.f, 255.f);
  return SDL_Color{c.r, c.g, c.b, static_cast<Uint8>(std::lround(a))};
}

SDL_FPoint toF(Point p) { return SDL_FPoint{p.x, p.y}; }

// Must be tested before setClip converts to int, as converting an infinity is undefined.
bool cutsNothing(const Bounds& b) { return std::isinf(b.xMin) && std::isinf(b.yMin) && std::isinf(b.xMax) && std::isinf(b.yMax); }

void setClip(SDL_Renderer* renderer, const Bounds& b) {
  if (cutsNothing(b)) return static_cast<void>(SDL_RenderSetClipRect(renderer, nullptr));
  const SDL_Rect r{static_cast<int>(b.xMin), static_cast<int>(b.yMin), static_cast<int>(std::max(0.f, b.width())),
                   static_cast<int>(std::max(0.f, b.height()))};
  SDL_RenderSetClipRect(renderer, &r);
}

// Whether every pixel of a 32-bit ARGB surface is fully opaque (a photograph, a backdrop).
bool opaque(const SDL_Surface* s) {
  // Any other format counts as not opaque, which costs only the faster copy in drawPicture.
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  for (int y = 0; y < s->h; ++y) {
    // Rows are stepped by pitch, in bytes, because a row may be padded beyond its pixels.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}

// The picture of `t` over the box `b`, placed by `m`.
void drawQuad(SDL_Renderer* renderer, SDL_Texture* t, const Affine& m, const Bounds& b, Color tint) {
  const SDL_Color c{tint.r, tint.g, tint.b, tint.a};
  const Point corners[4] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
  const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{toF(m.apply(corners[i])), c, uv[i]};
  // Two triangles sharing the diagonal from the first corner to the third. Mapping the corners
  // themselves lets any affine transform through, skew included.
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer, t, v, 4, idx, 6);
}
}  // namespace

// The extension decides the format in any letter case: ".JPG" gives a JPEG of quality 90, and
// everything else, even no extension, a PNG.
bool savePicture(SDL_Surface* surface, const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".jpg" || ext == ".jpeg") return IMG_SaveJPG(surface, file.c_str(), 90) == 0;
  return IMG_SavePNG(surface, file.c_str()) == 0;
}

// The outline is centred on the origin and runs clockwise from the top right corner, with y
// pointing down. It has 4 * perCorner points whatever the radius, which lets strokePolygon pair
// two outlines by index. Neither w nor h may be negative, or the clamp's range would be inverted.
std::vector<Point> roundedRectPath(float w, float h, float radius, int perCorner) {
  // A radius of 30 on a box of 100 by 40 becomes 20.
  radius = std::clamp(radius, 0.f, std::min(w, h) / 2);
  const float hw = w / 2, hh = h / 2;
  const Point centres[4] = {{hw - radius, -hh + radius}, {hw - radius, hh - radius}, {-hw + radius, hh - radius},
                            {-hw + radius, -hh + radius}};
  std::vector<Point> pts;
  pts.reserve(static_cast<std::size_t>(4 * perCorner));
  for (int c = 0; c < 4; ++c) {
    // Corner 0 sweeps from -90 to 0 degrees, corner 1 from 0 to 90, and so on round.
    const float start = -kPi / 2 + static_cast<float>(c) * kPi / 2;
    for (int i = 0; i < perCorner; ++i) {
      // A single point per corner would divide by zero; with 8 points the steps are 90 / 7, about
      // 12.9 degrees.
      const float t = perCorner == 1 ? 0.f : static_cast<float>(i) / static_cast<float>(perCorner - 1);
      const float ang = start + t * kPi / 2;
      // A square corner sits at the corner point itself.
      const Point corner = radius > 0 ? Point{centres[c].x + radius * std::cos(ang), centres[c].y + radius * std::sin(ang)}
                                      : Point{c == 0 || c == 1 ? hw : -hw, c == 1 || c == 2 ? hh : -hh};
      pts.push_back(corner);
    }
  }
  return pts;
}

// If the renderer's info cannot be read, software_ stays false and turned pictures take the
// ordinary path.
Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Painter::~Painter() {
  for (auto& [id, c] : textures_) SDL_DestroyTexture(c.texture);
  for (auto& [key, t] : turned_) SDL_DestroyTexture(t.texture);
}

// Null when SDL cannot make the texture; the failure is not remembered, so the next draw tries
// again. The scan for opacity runs once, at upload.
const Painter::Cached* Painter::texture(const std::shared_ptr<Picture>& pic) {
  auto it = textures_.find(pic->id());
  if (it != textures_.end()) return &it->second;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, pic->surface());
  if (!t) return nullptr;
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return &(textures_[pic->id()] = Cached{pic, t, opaque(pic->surface())});
}

// The cache does not keep pictures alive, so a texture can outlast its picture until this runs, on
// every 120th drawn frame.
void Painter::sweep() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.picture.expired()) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Does not clear first: the tree goes over whatever the target holds.
void Painter::draw(DisplayObject& root, const Affine& base, double appMs) {
  forEachDrawn(root, base, [&](DisplayObject& leaf, const Affine& m, float alpha, const Bounds& clip) {
    drawWithin(leaf, m, alpha, appMs, clip, Bounds::everywhere());
  });
  forgetUnused();
  if (++frames_ % 120 == 0) sweep();
}

// Returns what was repainted, so the caller can tell how much of the target is new. With no damage
// it leaves before forgetUnused, so idle frames do not age the turned copies.
Damage Painter::paint(const std::vector<DisplayObject*>& layers, double appMs, bool keepsPixels) {
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(renderer_, &w, &h);
  // The logical size is 0 by 0 when none was set; the output's size in pixels then stands in.
  if (w == 0 || h == 0) SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Bounds screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
  std::vector<Appearance> now;
  for (DisplayObject* layer : layers) survey(*layer, appMs, screen, now);
  Damage damage = tracker_.update(std::move(now), screen);
  if (damage.empty()) return damage;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Drawn from the survey just taken: nothing has run since, so every leaf in it is alive.
  const std::vector<Appearance>& shown = tracker_.shown();
  // A target that loses its pixels between frames cannot be patched, so any change there repaints
  // everything, and the returned damage is widened to say so.
  if (damage.full || !keepsPixels) {
    damage = Damage{true, {}};
    SDL_RenderClear(renderer_);
    for (const Appearance& a : shown) drawWithin(*a.object, a.m, a.alpha, appMs, a.clip, Bounds::everywhere());
  } else {
    for (const Bounds& area : damage.areas) {
      const SDL_Rect clip{static_cast<int>(area.xMin), static_cast<int>(area.yMin), static_cast<int>(area.width()),
                          static_cast<int>(area.height())};
      SDL_RenderSetClipRect(renderer_, &clip);
      // Cleared, not blended: black at full alpha either way, and a plain fill is far cheaper.
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_RenderFillRect(renderer_, &clip);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      // Leaves keep the survey's order within each area, so overlapping ones stack as in a full
      // repaint. The leaf's own clip is narrowed to the area, or it would draw over pixels that
      // were not cleared.
      for (const Appearance& a : shown)
        if (a.area.intersects(area)) drawWithin(*a.object, a.m, a.alpha, appMs, area.intersection(a.clip), area);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
  forgetUnused();
  if (++frames_ % 120 == 0) sweep();
  return damage;
}

// The renderer's clip must already equal `restore` on entry, and it does again on return. `window`
// is the part the leaf may touch.
void Painter::drawWithin(DisplayObject& obj, const Affine& m, float alpha, double appMs, const Bounds& window,
                         const Bounds& restore) {
  // Most leaves are cut by nothing but the area being drawn, which the renderer holds already.
  const bool cut = !(window.xMin == restore.xMin && window.yMin == restore.yMin && window.xMax == restore.xMax &&
                     window.yMax == restore.yMax);
  if (cut) setClip(renderer_, window);
  drawLeaf(obj, m, alpha, appMs);
  if (cut) setClip(renderer_, restore);
}

void Painter::drawLeaf(DisplayObject& obj, const Affine& m, float alpha, double appMs) {
  switch (obj.kind()) {
    // A group has no pixels of its own; its children arrive as separate leaves.
    case Kind::Group:
      break;
    case Kind::Image: {
      auto& img = static_cast<Image&>(obj);
      if (img.picture()) {
        Color c = img.tint;
        // Done on a copy, so the object's tint stays as set. A tint alpha of 200 under an alpha of
        // 127.5 gives 100.
        c.a = static_cast<Uint8>(std::lround(static_cast<float>(c.a) * alpha / 255.f));
        drawPicture(img.picture(), m, img.localBounds(), c);
      }
      break;
    }
    case Kind::Text: {
      auto& text = static_cast<Text&>(obj);
      if (auto& pic = text.picture()) {
        Color c = text.color;
        c.a = static_cast<Uint8>(std::lround(static_cast<float>(c.a) * alpha / 255.f));
        drawPicture(pic, m, text.localBounds(), c);
      }
      break;
    }
    case Kind::Rect:
    case Kind::RoundedRect:
    case Kind::Circle:
      drawShape(static_cast<Shape&>(obj), m, alpha);
      break;
    case Kind::Spinner:
      drawSpinner(static_cast<Spinner&>(obj), m, alpha, appMs);
      break;
  }
}

void Painter::drawPicture(const std::shared_ptr<Picture>& pic, const Affine& m, const Bounds& b, Color tint) {
  if (b.empty()) return;
  // A nonzero b or c means the picture is turned or skewed. If no turned copy can be had, the
  // ordinary path below draws it.
  if (software_ && (m.b != 0 || m.c != 0)) {
    if (const Turned* t = turned(pic, m, b)) {
      // The box's corner lies on a whole pixel (see forEachDrawn): a straight copy there.
      const Bounds box = m.map(b);
      const Affine at = Affine::translate(std::round(box.xMin), std::round(box.yMin));
      // Drawn at the copy's own size in pixels, so it is not resampled a second time.
      drawQuad(renderer_, t->texture, at, Bounds{0, 0, static_cast<float>(t->w), static_cast<float>(t->h)}, tint);
      return;
    }
  }
  if (const Cached* c = texture(pic)) {
    // Blending an opaque picture at full alpha gives its own pixels: copied, ten times faster.
    SDL_SetTextureBlendMode(c->texture, c->opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    drawQuad(renderer_, c->texture, m, b, tint);
  }
}

// Finds or makes a copy of the picture with its transform already applied. The key leaves out the
// translation, so a turned picture that only moves reuses its copy, while each new angle or scale
// makes another. Null when there is no surface, the copy would exceed kMaxTurned, or SDL fails to
// provide the canvas or the texture.
const Painter::Turned* Painter::turned(const std::shared_ptr<Picture>& pic, const Affine& m, const Bounds& b) {
  const TurnKey key{pic->id(), {m.a, m.b, m.c, m.d, b.xMin, b.yMin, b.xMax, b.yMax}};
  auto it = turned_.find(key);
  if (it == turned_.end()) {
    const Bounds box = m.map(b);
    // One pixel is spare beyond the rounded size: a box 99.2 wide gets a canvas of 101.
    const int w = static_cast<int>(std::ceil(box.width())) + 1, h = static_cast<int>(std::ceil(box.height())) + 1;
    if (!pic->surface() || w > kMaxTurned || h > kMaxTurned) return nullptr;
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) return nullptr;
    // Turned once, its own pixels copied as they are; blending and tint come when it is drawn.
    if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(canvas)) {
      if (SDL_Texture* source = SDL_CreateTextureFromSurface(r, pic->surface())) {
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
        // The shift puts the mapped box's corner at (0, 0), cancelling the translation; this is
        // why the key can do without it.
        drawQuad(r, source, Affine::translate(-box.xMin, -box.yMin) * m, b, Color{});
        // Carries the queued drawing out to the canvas before the source texture and this renderer
        // are destroyed.
        SDL_RenderPresent(r);
        SDL_DestroyTexture(source);
      }
      SDL_DestroyRenderer(r);
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, canvas);
    SDL_FreeSurface(canvas);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    it = turned_.emplace(key, Turned{t, w, h, generation_}).first;
  }
  // Marked on a hit as well as on creation, so a copy drawn in each frame does not grow old.
  it->second.used = generation_;
  return &it->second;
}

// Drops turned copies whose last use lies kKeepTurned or more generations back. The generation
// advances last, so a copy used in the pass now ending has age 0 here.
void Painter::forgetUnused() {
  for (auto it = turned_.begin(); it != turned_.end();) {
    if (generation_ - it->second.used < kKeepTurned) {
      ++it;
      continue;
    }
    SDL_DestroyTexture(it->second.texture);
    it = turned_.erase(it);
  }
  ++generation_;
}

// Fans triangles out from the average of the points, so that centre must see every edge: convex
// outlines work, deeply notched ones would not. A square gives 4 triangles, 12 vertices.
void Painter::fillPolygon(const std::vector<Point>& pts, const Affine& m, Color color) {
  if (pts.size() < 3 || color.a == 0) return;
  const SDL_Color c{color.r, color.g, color.b, color.a};
  std::vector<SDL_Vertex> v;
  Point centre{0, 0};
  for (auto& p : pts) centre = {centre.x + p.x / static_cast<float>(pts.size()), centre.y + p.y / static_cast<float>(pts.size())};
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    // The modulo joins the last point back to the first and closes the outline.
    const Point& b = pts[(i + 1) % pts.size()];
    v.push_back(SDL_Vertex{toF(m.apply(centre)), c, {0, 0}});
    v.push_back(SDL_Vertex{toF(m.apply(a)), c, {0, 0}});
    v.push_back(SDL_Vertex{toF(m.apply(b)), c, {0, 0}});
  }
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
}

// Fills the band between two outlines whose points correspond by index; if their counts differ
// nothing is drawn.
void Painter::strokePolygon(const std::vector<Point>& outer, const std::vector<Point>& inner, const Affine& m,
                            Color color) {
  if (outer.size() != inner.size() || outer.size() < 2 || color.a == 0) return;
  const SDL_Color c{color.r, color.g, color.b, color.a};
  std::vector<SDL_Vertex> v;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const std::size_t j = (i + 1) % outer.size();
    const SDL_FPoint o1 = toF(m.apply(outer[i])), o2 = toF(m.apply(outer[j]));
    const SDL_FPoint i1 = toF(m.apply(inner[i])), i2 = toF(m.apply(inner[j]));
    // Each edge's quad is split into the triangles o1 o2 i2 and o1 i2 i1.
    for (SDL_FPoint p : {o1, o2, i2, o1, i2, i1}) v.push_back(SDL_Vertex{p, c, {0, 0}});
  }
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
}

// The fill goes down first, so the stroke covers its edge. Plain rectangles keep radius 0 and one
// point per corner.
void Painter::drawShape(const Shape& s, const Affine& m, float alpha) {
  const Bounds b = s.localBounds();
  float radius = 0;
  int perCorner = 1;
  if (s.kind() == Kind::RoundedRect) {
    radius = static_cast<const Rect&>(s).radius();
    perCorner = 8;
  } else if (s.kind() == Kind::Circle) {
    radius = static_cast<const Circle&>(s).radius();
    perCorner = 12;
  }
  const float w = b.width(), h = b.height();
  Color fill = s.fill;
  fill.a = withAlpha(s.fill, alpha).a;
  fillPolygon(roundedRectPath(w, h, radius, perCorner), m, fill);
  if (s.strokeWidth > 0) {
    const float sw = s.strokeWidth;
    Color c = s.stroke;
    c.a = withAlpha(s.stroke, alpha).a;
    // The stroke straddles the edge: width 4 on a box 100 wide gives outlines 104 and 96 wide, and
    // a radius of 10 becomes 12 and 8. A square corner stays square. Both use the same perCorner,
    // which strokePolygon needs. A stroke wider than the box shrinks the inner outline to nothing
    // instead of turning it inside out.
    strokePolygon(roundedRectPath(w + sw, h + sw, radius > 0 ? radius + sw / 2 : 0, perCorner),
                  roundedRectPath(std::max(0.f, w - sw), std::max(0.f, h - sw), std::max(0.f, radius - sw / 2), perCorner),
                  m, c);
  }
}

void Painter::drawSpinner(const Spinner& s, const Affine& m, float alpha, double appMs) {
  const Bounds b = s.localBounds();
  const float r = std::min(b.width(), b.height()) / 2;
  // A negative spoke number counts as spoke 0, keeping the remainder below from going negative.
  const int lead = std::max(0, s.litSpoke(appMs));
  for (int i = 0; i < Spinner::kSpokes; ++i) {
    // Spokes fade behind the leading one, so the brightness runs round clockwise.
    const int behind = (lead - i + Spinner::kSpokes) % Spinner::kSpokes;
    // The leading spoke has shade 1, and one halfway round behind it 0.6. Before the spinner is
    // started all share 0.35.
    const float shade = s.started() ? 1.f - static_cast<float>(behind) / Spinner::kSpokes * 0.8f : 0.35f;
    const float ang = static_cast<float>(i) * 2 * kPi / Spinner::kSpokes;
    // Applied from right to left: moved up by 0.68 r, turned to its angle, then placed by m. With
    // a length of 0.5 r, a spoke reaches from 0.43 r to 0.93 r.
    const Affine spoke = m * Affine::rotate(ang * 180.f / kPi) * Affine::translate(0, -r * 0.68f);
    const Color c{255, 255, 255, withAlpha(Color{255, 255, 255, static_cast<std::uint8_t>(255 * shade)}, alpha).a};
    fillPolygon(roundedRectPath(r * 0.16f, r * 0.5f, r * 0.08f, 3), spoke, c);
  }
}

}  // namespace platform
