/*
 * Makes the pictures, touch areas, overlays and animated text that screens are built from.
 * Pictures come from local files or from an address, through a cache of temporary files. Overlays
 * are opened and closed with short tweens, and Sentence reveals its text one character at a time.
 * Several functions hand back a connection or add it to the caller's set, so the caller decides
 * how long that animation runs.
 */
#include "Module/display.hpp"

#include <filesystem>
#include <map>

#include "App.hpp"
#include "platform/Crypto.hpp"
#include "platform/LineBreak.hpp"
#include "platform/Utf8.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {
bool isAddress(const std::string& path) { return startsWith(path, "http://") || startsWith(path, "https://"); }

// The temporary file an address is cached in: named after a digest of the whole address.
std::string cacheName(const std::string& url) {
  std::string ext = fs::path(platform::urlPath(url)).extension().string();
  // The size counts the dot: ".jpeg" is kept, while ".image" is dropped and the name is the digest
  // alone.
  if (ext.size() > 5 || !platform::Files::safeName(ext)) ext.clear();
  return platform::crypto::sha1Hex(url) + ext;
}
}  // namespace

void fetchImage(App& app, const std::string& url, std::function<void(bool present)> done) {
  app.lib.checkDownload(url, cacheName(url), std::move(done));
}

// An address already cached gives the picture itself. Otherwise an empty group is returned at once
// and the picture is put into it when the download ends, so callers can't count on getting an
// image.
platform::ObjectPtr newImage(App& app, platform::Group* parent, const std::string& path, platform::Base base, float x,
                             float y) {
  auto& display = app.rt.display;
  if (isAddress(path)) {
    const auto cached = app.rt.files.resolve(platform::Base::Temporary, cacheName(path));
    std::error_code ec;
    if (cached && fs::exists(*cached, ec)) return display.newImage(parent, *cached, x, y);
    auto holder = display.newGroup(parent);
    holder->x = x;
    holder->y = y;
    std::weak_ptr<platform::Group> weak = holder;
    fetchImage(app, path, [&app, weak, cached, x, y](bool present) {
      auto g = weak.lock();
      // The group is held weakly because its screen may close during the download; a failed
      // download leaves it empty.
      if (!g || g->removed() || !present || !cached) return;
      auto pic = app.rt.display.newImage(g.get(), *cached, 0, 0);
      // Moved since it was made: the caller meant the picture's centre to sit there.
      if (g->x != x) pic->x -= pic->width() / 2;
      // Each axis is judged alone: a group moved only sideways has its picture centred across but
      // not down.
      if (g->y != y) pic->y -= pic->height() / 2;
      app.rt.markDirty();
    });
    return holder;
  }
  const std::string name = startsWith(path, "local://") ? path.substr(8) : path;
  auto file = app.rt.files.resolve(base, name);
  // A refused path still yields an image object, made from an empty path, because callers such as
  // newPushImage use the result without checking it.
  if (!file) {
    dprint(app.print, "newImage: refused path", name);
    return display.newImage(parent, fs::path(), x, y);
  }
  return display.newImage(parent, *file, x, y);
}

std::shared_ptr<platform::Rect> newHitArea(App& app, platform::Group* parent, float left, float top, float w, float h,
                                           const std::string& value, const json& params) {
  auto area = app.rt.display.newRect(parent, left, top, w, h);
  area->alpha = static_cast<float>(app.flags.HitTestAlha);
  area->isHitTestable = true;
  area->value = value;
  area->params = params;
  return area;
}

// Covers the whole configured screen and blocks touches, so what lies beneath an overlay can't be
// pressed. Alpha runs from 0 to 255.
std::shared_ptr<platform::Rect> newBackdrop(App& app, platform::Group* parent, int r, int g, int b, int alpha) {
  auto back = app.rt.display.newRect(parent, 0, 0, app.config.W, app.config.H);
  back->setFillColor(r, g, b, 255);
  back->alpha = static_cast<float>(alpha);
  back->isHitTestable = true;
  back->blocksTouches = true;
  return back;
}

std::shared_ptr<platform::Rect> newShade(App& app, platform::Group* parent, platform::Connections& held, int from,
                                         platform::easing::Fn ease) {
  auto shade = newBackdrop(app, parent, 0, 0, 0, from);
  platform::Tween in;
  in.alpha = 230.f;
  in.time = 200;
  in.easing = ease;
  // The fade-in belongs to the caller's set, so closeOverlay drops it before starting the
  // fade-out.
  held += app.rt.transitions.to(shade, in);
  return shade;
}

platform::Connection frameLoop(platform::Runtime& rt, const platform::ObjectPtr& first,
                               const platform::ObjectPtr& second, double ms) {
  first->isVisible = true;
  second->isVisible = false;
  return rt.timers.performWithDelay(
      ms,
      [a = platform::WeakObject(first), b = platform::WeakObject(second)](const platform::Timers::Fired&) {
        auto one = a.lock(), other = b.lock();
        if (!one || !other) return;
        // The second object copies the opposite of the first, so exactly one shows after each tick
        // even if other code changed their visibility.
        one->isVisible = !one->isVisible;
        other->isVisible = !one->isVisible;
      },
      0);
}

// Grows the object from a tenth of its height about its centre. Its alpha is touched only with
// fadeIn, and `opened` may be empty.
platform::Connection openFromThin(platform::Runtime& rt, const platform::ObjectPtr& obj, double ms,
                                  platform::easing::Fn ease, bool fadeIn, std::function<void()> opened) {
  obj->setReferencePoint(platform::ReferencePoint::Center);
  obj->yScale = 0.1f;
  platform::Tween t;
  t.yScale = 1.f;
  t.time = ms;
  t.easing = ease;
  if (fadeIn) {
    obj->alpha = 0;
    t.alpha = 255.f;
  }
  if (opened) t.onComplete = [opened = std::move(opened)](platform::DisplayObject&) { opened(); };
  return rt.transitions.to(obj, std::move(t));
}

// Unlike `opened` in openFromThin, `done` is called unchecked and must not be empty.
platform::Connection closeToThin(platform::Runtime& rt, const platform::ObjectPtr& obj, std::function<void()> done) {
  obj->setReferencePoint(platform::ReferencePoint::Center);
  platform::Tween t;
  t.yScale = 0.1f;
  t.alpha = 0.f;
  t.time = 200;
  t.onComplete = [done = std::move(done)](platform::DisplayObject&) { done(); };
  return rt.transitions.to(obj, std::move(t));
}

void dismiss(platform::Runtime& rt, const platform::ObjectPtr& group, const platform::ObjectPtr& backdrop,
             const platform::ObjectPtr& panel, bool animate) {
  // Without a panel there is no closing tween to remove the group at its end, so it goes at once.
  if (!animate || group->removed() || !panel) return group->removeSelf();
  if (backdrop) {
    platform::Tween out;
    out.alpha = 0.f;
    out.time = 200;
    // The tweens end with the overlay.
    rt.transitions.to(backdrop, out).release();
  }
  // The callback owns a copy of the group pointer, which keeps the group alive for the 200 ms even
  // after closeOverlay resets the caller's.
  closeToThin(rt, panel, [group] { group->removeSelf(); }).release();
}

// Listeners and running tweens are dropped first, so the overlay stops answering while it closes.
// The pointers are reset last, which makes a second call return at the first check.
void closeOverlay(platform::Runtime& rt, platform::Connections& held, std::shared_ptr<platform::Group>& group,
                  std::shared_ptr<platform::Rect>& backdrop, std::shared_ptr<platform::Group>& panel, bool animate) {
  if (!group) return;
  held.clear();
  dismiss(rt, group, backdrop, panel, animate);
  group.reset();
  backdrop.reset();
  panel.reset();
}

// Lays the wrapped text out as one invisible text object per character, then starts the fades.
// With empty text the listener already runs inside this constructor, before the caller has the
// Sentence.
Sentence::Sentence(App& app, SentenceOptions options) : app_(app), options_(std::move(options)) {
  auto& display = app_.rt.display;
  auto& fonts = display.fonts();
  const int px = static_cast<int>(options_.fontSize);
  const float width = options_.width.value_or(app_.config.W - 100);
  group_ = display.newGroup(options_.group);
  group_->x = options_.x;
  group_->y = options_.y;
  // Each character goes right after the one before, so a line is as wide as its characters.
  auto measure = [&](std::string_view piece) {
    float w = 0;
    for (const std::string& ch : platform::utf8::split(piece)) w += fonts.measure(ch, px, false);
    return w;
  };
  const float lineHeight = fonts.lineHeight(px, false);
  float cy = 0;
  for (const std::string& line : platform::lineBreaker().wrap(options_.text, width, measure)) {
    float cx = 0;
    for (const std::string& ch : platform::utf8::split(line)) {
      auto t = display.newText(group_.get(), ch, cx, cy, options_.fontSize);
      t->alpha = 0;
      chars_.push_back(t);
      cx += fonts.measure(ch, px, false);
    }
    cy += lineHeight + 5;
  }
  fadeFrom(0);
}

// Each fade starts the next on completion, so 20 characters at 50 ms each take about a second. The
// callback holds a plain `this`, so a fade must not outlive the Sentence; `fades_` keeps the
// connections.
void Sentence::fadeFrom(std::size_t index) {
  if (finished_) return;
  if (index >= chars_.size()) return finish();
  platform::Tween fade;
  fade.alpha = 255.f;
  fade.time = options_.time;
  fade.onComplete = [this, index](platform::DisplayObject&) { fadeFrom(index + 1); };
  fades_ += app_.rt.transitions.to(chars_[index], std::move(fade));
}

// Skips to the full text. The running fade is cancelled first so that it can't go on changing the
// alpha set here.
void Sentence::show() {
  for (auto& c : chars_) {
    app_.rt.transitions.cancelObject(c.get());
    c->alpha = 255;
  }
  finish();
}

void Sentence::finish() {
  if (finished_) return;
  // Set before the listener runs, so a call back into show() can't notify twice.
  finished_ = true;
  app_.rt.markDirty();
  if (options_.listener) {
    // The local copy keeps the function alive if the listener destroys this Sentence; no member is
    // touched after the call.
    auto listener = options_.listener;
    listener();
  }
}

void Sentence::setFillColor(int r, int g, int b, int a) {
  for (auto& c : chars_) c->setFillColor(r, g, b, a);
}

std::shared_ptr<Sentence> newSentence(App& app, SentenceOptions options) {
  return std::make_shared<Sentence>(app, std::move(options));
}

}  // namespace game
