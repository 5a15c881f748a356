#pragma once
// The retained display tree: groups, pictures, shapes, texts and the spinner.
// Objects are shared-owned by their parent group; everything else refers to them weakly.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Connection.hpp"
#include "Geometry.hpp"

struct SDL_Surface;

namespace platform {

using json = nlohmann::json;

class Group;
class Display;

struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A decoded bitmap; `id` is unique for the life of the process so renderers can cache textures by it.
class Picture {
 public:
  explicit Picture(SDL_Surface* surface);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  SDL_Surface* surface() const { return surface_; }
  int width() const;
  int height() const;
  std::uint64_t id() const { return id_; }

 private:
  SDL_Surface* surface_;
  std::uint64_t id_;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class DisplayObject;

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;            // content coordinates
  float xStart = 0, yStart = 0;  // where the touch began
  DisplayObject* target = nullptr;
};

// How far (content units) a press may move and still count as a tap.
inline constexpr float kTapSlop = 14;

struct TapEvent {
  float x = 0, y = 0;
  DisplayObject* target = nullptr;
};

// A listener returns true when it handled the event; propagation then stops.
using TouchListener = std::function<bool(const TouchEvent&)>;
using TapListener = std::function<bool(const TapEvent&)>;

enum class ReferencePoint { TopLeft, TopCenter, TopRight, CenterLeft, Center, CenterRight, BottomLeft, BottomCenter, BottomRight };

enum class Kind { Group, Image, Rect, RoundedRect, Circle, Text, Spinner };

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  explicit DisplayObject(Kind kind) : kind_(kind) {}
  virtual ~DisplayObject() = default;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  Kind kind() const { return kind_; }

  // Where the reference point sits in the parent, and the transform about it.
  float x = 0, y = 0;
  float xScale = 1, yScale = 1;
  float rotation = 0;  // degrees, clockwise on screen
  float alpha = 255;   // 0..255, multiplied down the tree
  bool isVisible = true;
  bool isHitTestable = false;  // receives touches even when invisible or fully transparent
  bool blocksTouches = false;  // takes every touch and tap that reaches it, so nothing below gets them

  // Controls carry which button they are and its data; the script driver finds them by value.
  std::string value;
  json params;

  // The reference point in local coordinates (0,0 is the centre of shapes, the origin of groups).
  float xReference = 0, yReference = 0;
  void setReferencePoint(ReferencePoint where);

  Group* parent() const { return parent_; }
  bool removed() const { return removed_; }
  // Detach for good: the object and its subtree stop receiving touches and animations.
  void removeSelf();
  void toFront();

  // Extent before the transform, in local coordinates.
  virtual Bounds localBounds() const = 0;
  // Whether a point in local coordinates lies on the object (leaves only).
  virtual bool hitLocal(Point p) const { return localBounds().contains(p); }

  Affine localTransform() const;
  Affine worldTransform() const;  // up to the root of its tree
  Bounds contentBounds() const;   // axis-aligned, in root coordinates
  float width() const { return localBounds().width(); }
  float height() const { return localBounds().height(); }

  // A listener lasts while its connection does, until the object is removed; a removed object
  // takes none (an empty connection).
  Connection addTouchListener(TouchListener fn);
  Connection addTapListener(TapListener fn);
  bool hasListeners() const { return blocksTouches || !touch_.empty() || !tap_.empty(); }
  bool dispatchTouch(const TouchEvent& e);
  bool dispatchTap(const TapEvent& e);

 protected:
  virtual void markRemoved();

 private:
  friend class Group;
  Kind kind_;
  Group* parent_ = nullptr;
  bool removed_ = false;
  ListenerList<TouchListener> touch_;
  ListenerList<TapListener> tap_;
};

using ObjectPtr = std::shared_ptr<DisplayObject>;
using WeakObject = std::weak_ptr<DisplayObject>;

class Group : public DisplayObject {
 public:
  Group() : DisplayObject(Kind::Group) {}
  // Inserts on top (or at `index`); an object already in another group moves here.
  void insert(const ObjectPtr& child);
  void insert(std::size_t index, const ObjectPtr& child);
  std::size_t numChildren() const { return children_.size(); }
  const ObjectPtr& child(std::size_t i) const { return children_.at(i); }
  const std::vector<ObjectPtr>& children() const { return children_; }
  Bounds localBounds() const override;
  // A window in the group's own coordinates: its children draw, and take touches, only inside
  // it (a scrolling list within a panel). None: they are not cut.
  std::optional<Bounds> clip;

 protected:
  void markRemoved() override;

 private:
  friend class DisplayObject;
  void detach(DisplayObject* child);
  std::vector<ObjectPtr> children_;
};

class Image : public DisplayObject {
 public:
  Image(std::shared_ptr<Picture> picture, float w, float h)
      : DisplayObject(Kind::Image), picture_(std::move(picture)), w_(w), h_(h) {}
  const std::shared_ptr<Picture>& picture() const { return picture_; }
  Bounds localBounds() const override { return Bounds::centered(w_, h_); }
  // Multiplies the picture's colours (white leaves it as it is; grey darkens it).
  Color tint{255, 255, 255, 255};

 private:
  std::shared_ptr<Picture> picture_;
  float w_, h_;
};

class Shape : public DisplayObject {
 public:
  using DisplayObject::DisplayObject;
  Color fill{255, 255, 255, 255};
  Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  void setFillColor(int r, int g, int b, int a = 255);
  void setStrokeColor(int r, int g, int b, int a = 255);
};

class Rect : public Shape {
 public:
  Rect(float w, float h, float radius = 0)
      : Shape(radius > 0 ? Kind::RoundedRect : Kind::Rect), w_(w), h_(h), radius_(radius) {}
  float radius() const { return radius_; }
  Bounds localBounds() const override { return Bounds::centered(w_, h_); }

 private:
  float w_, h_, radius_;
};

class Circle : public Shape {
 public:
  explicit Circle(float radius) : Shape(Kind::Circle), radius_(radius) {}
  float radius() const { return radius_; }
  Bounds localBounds() const override { return Bounds::centered(2 * radius_, 2 * radius_); }
  bool hitLocal(Point p) const override { return p.x * p.x + p.y * p.y <= radius_ * radius_; }

 private:
  float radius_;
};

enum class Align { Left, Center, Right };

// Single-line text, or wrapped at `wrapWidth` when it is above 0. Lines break at "\n" and,
// when wrapping, where the shared LineBreaker allows (between phrases).
class Text : public DisplayObject {
 public:
  Text(Display& display, std::string text, float size, bool bold, float wrapWidth, Align align);
  const std::string& text() const { return text_; }
  void setText(std::string text);
  float size() const { return size_; }
  bool bold() const { return bold_; }
  Align align() const { return align_; }
  Color color{255, 255, 255, 255};
  void setFillColor(int r, int g, int b, int a = 255);
  const std::vector<std::string>& lines() const { return lines_; }
  Bounds localBounds() const override { return Bounds::centered(w_, h_); }
  // The lines drawn in white; colour is applied when drawing.
  const std::shared_ptr<Picture>& picture();

 private:
  void layout();
  Display& display_;
  std::string text_;
  float size_;
  bool bold_;
  float wrapWidth_;
  Align align_;
  std::vector<std::string> lines_;
  std::vector<float> lineWidths_;
  float lineHeight_ = 0;
  float w_ = 0, h_ = 0;
  std::shared_ptr<Picture> picture_;
};

// An activity indicator: twelve spokes whose brightness steps round while it is started.
class Spinner : public DisplayObject {
 public:
  Spinner(float w, float h) : DisplayObject(Kind::Spinner), w_(w), h_(h) {}
  void start() { started_ = true; }
  void stop() { started_ = false; }
  bool started() const { return started_; }
  Bounds localBounds() const override { return Bounds::centered(w_, h_); }
  static constexpr int kSpokes = 12;
  static constexpr int kStepMs = 83;
  // The brightest spoke at `appMs`: one step round every kStepMs while started, else none (-1).
  int litSpoke(double appMs) const { return started_ ? static_cast<int>(appMs / kStepMs) % kSpokes : -1; }

 private:
  float w_, h_;
  bool started_ = false;
};

}  // namespace platform

namespace platform {

class Fonts;
class Log;

// Makes display objects (inserted into a parent, or the stage when none is given), loads and
// caches pictures, and holds the stage and the touch focus.
class Display {
 public:
  Display(Fonts& fonts, Log& log, float width, float height);

  Group& stage() { return *stage_; }
  const std::shared_ptr<Group>& stagePtr() const { return stage_; }
  Fonts& fonts() { return fonts_; }
  float width() const { return width_; }
  float height() const { return height_; }

  std::shared_ptr<Group> newGroup(Group* parent = nullptr);
  // A picture at its natural size with its top-left corner at (left, top); a missing file
  // gives an empty image and one log line.
  std::shared_ptr<Image> newImage(Group* parent, const std::filesystem::path& file, float left = 0, float top = 0);
  std::shared_ptr<Rect> newRect(Group* parent, float left, float top, float w, float h);
  std::shared_ptr<Rect> newRoundedRect(Group* parent, float left, float top, float w, float h, float radius);
  std::shared_ptr<Circle> newCircle(Group* parent, float cx, float cy, float radius);
  std::shared_ptr<Text> newText(Group* parent, const std::string& text, float left, float top, float size,
                                bool bold = false, float wrapWidth = 0, Align align = Align::Left);
  std::shared_ptr<Spinner> newSpinner(Group* parent, float left, float top, float w, float h);

  // The decoded pictures kept for loading again, in bytes.
  static constexpr std::size_t kPictureBudget = 16u << 20;
  std::shared_ptr<Picture> loadPicture(const std::filesystem::path& file);
  // Drops the kept picture of a file that has been written anew, so that the next picture made
  // from it reads the new content; pictures already shown keep the old one.
  void forgetPicture(const std::filesystem::path& file);

  // Touch focus: later phases of the touch go to this object first.
  void setFocus(const ObjectPtr& obj) { focus_ = obj; }
  ObjectPtr focus() const { return focus_.lock(); }

 private:
  template <class T>
  std::shared_ptr<T> place(Group* parent, std::shared_ptr<T> obj, float left, float top);
  // Past the budget, drops the pictures no object shows, least recently loaded first, down to
  // half of it: what a screen keeps loading again stays.
  void trimPictures();

  Fonts& fonts_;
  Log& log_;
  float width_, height_;
  std::shared_ptr<Group> stage_;
  WeakObject focus_;
  struct Cached {
    std::shared_ptr<Picture> picture;
    std::uint64_t used = 0;  // the count of loads at its last load
  };
  std::map<std::string, Cached> pictures_;
  std::uint64_t pictureLoads_ = 0;
  std::size_t pictureBytes_ = 0;
};

// Every object in the subtree, topmost first, that a touch at `p` (root coordinates) would reach.
std::vector<ObjectPtr> hitTest(const ObjectPtr& root, Point p);
// The topmost visible, hit-testable object in the subtree carrying `value`.
ObjectPtr findByValue(const ObjectPtr& root, const std::string& value);

}  // namespace platform
