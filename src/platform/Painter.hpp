#pragma once
// Draws display trees with an SDL renderer (the window's, or a software one on a surface), only
// where they changed since the last paint.
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Damage.hpp"
#include "Display.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace platform {

class Painter {
 public:
  explicit Painter(SDL_Renderer* renderer);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws `root` with `base` applied on top of its own transform; `appMs` drives spinners.
  void draw(DisplayObject& root, const Affine& base, double appMs);
  // Draws the layers (bottom first) over the renderer's whole logical screen where they changed
  // since the last paint, each changed area cleared to black first; a renderer that does not
  // keep its pixels between frames gets the whole screen whenever anything changed. Returns
  // what was drawn: nothing at all when nothing changed.
  Damage paint(const std::vector<DisplayObject*>& layers, double appMs, bool keepsPixels);
  // The pixels are lost: the next paint draws everything.
  void invalidate() { tracker_.invalidate(); }
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  void drawLeaf(DisplayObject& obj, const Affine& m, float alpha, double appMs);
  // Draws a leaf cut to `window` (whole pixels; `Bounds::everywhere()` cuts nothing), then
  // leaves the renderer cut to `restore` (none when it is everywhere).
  void drawWithin(DisplayObject& obj, const Affine& m, float alpha, double appMs, const Bounds& window,
                  const Bounds& restore);
  void drawPicture(const std::shared_ptr<Picture>& pic, const Affine& m, const Bounds& b, Color tint);
  void drawShape(const Shape& s, const Affine& m, float alpha);
  void drawSpinner(const Spinner& s, const Affine& m, float alpha, double appMs);
  void fillPolygon(const std::vector<Point>& pts, const Affine& m, Color c);
  void strokePolygon(const std::vector<Point>& outer, const std::vector<Point>& inner, const Affine& m, Color c);
  struct Cached {
    std::weak_ptr<Picture> picture;
    SDL_Texture* texture;
    bool opaque;  // every pixel at full alpha
  };
  const Cached* texture(const std::shared_ptr<Picture>& pic);
  void sweep();

  // The software renderer draws a turned picture pixel by pixel, several times slower than a
  // straight copy; a picture drawn turned (a tilted icon) is therefore turned once and copied
  // straight from then on, for as long as it keeps being drawn so.
  struct TurnKey {
    std::uint64_t picture;
    std::array<float, 8> shape;  // the transform's linear part and the box
    auto operator<=>(const TurnKey&) const = default;
  };
  struct Turned {
    SDL_Texture* texture;
    int w, h;
    std::uint64_t used;  // the draw that last drew it
  };
  static constexpr int kMaxTurned = 2048;            // pixels a side; larger ones are drawn turned
  static constexpr std::uint64_t kKeepTurned = 60;  // draws a turned picture is kept unused
  const Turned* turned(const std::shared_ptr<Picture>& pic, const Affine& m, const Bounds& b);
  void forgetUnused();

  SDL_Renderer* renderer_;
  bool software_ = false;
  std::unordered_map<std::uint64_t, Cached> textures_;
  int frames_ = 0;
  DamageTracker tracker_;
  std::map<TurnKey, Turned> turned_;
  std::uint64_t generation_ = kKeepTurned;  // one more at every draw
};

// Saves a surface as JPG when the name ends in ".jpg" or ".jpeg", else as PNG.
bool savePicture(SDL_Surface* surface, const std::filesystem::path& file);

// Corners of a w×h rounded rectangle centred on the origin, clockwise, `perCorner` points each.
std::vector<Point> roundedRectPath(float w, float h, float radius, int perCorner);

}  // namespace platform
