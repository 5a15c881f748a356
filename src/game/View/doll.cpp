/*
 * Builds one two-frame icon and runs its flipping on the app's timers. The constructor writes the
 * key into the record, hangs an IconGroup in the parent, loads both frames into it and ends with
 * activate(). The timer callbacks hold the group weakly while the group holds their connections,
 * so flipping needs neither the doll to stay alive nor the callbacks to keep the group.
 */
#include "View/doll.hpp"

#include <cmath>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr double kFirstFlipMs = 500;
constexpr float kTilt = 5;

// The icon's display group, which keeps the icon's flip timers: removing it (itself or with a
// group above it) ends them.
class IconGroup : public platform::Group {
 public:
  platform::Connections flips;
  // Weak, so these links keep no frame alive; show() skips one that is gone.
  std::weak_ptr<platform::Image> frame1, frame2;
  std::string key;
  int term = 500;

  void show(bool second) {
    if (auto f = frame1.lock()) f->isVisible = !second;
    if (auto f = frame2.lock()) f->isVisible = second;
  }
  bool showingSecond() const {
    auto f = frame2.lock();
    return f && f->isVisible;
  }

 protected:
  void markRemoved() override {
    flips.clear();
    Group::markRemoved();
  }
};

// The cast is unchecked. It holds because only the constructor sets group_, and it puts an
// IconGroup there.
IconGroup& icon(const std::shared_ptr<platform::Group>& g) { return static_cast<IconGroup&>(*g); }

std::shared_ptr<platform::Image> frame(App& app, platform::Group* parent, const std::string& path) {
  auto obj = newImage(app, parent, path);
  auto image = std::dynamic_pointer_cast<platform::Image>(obj);
  if (!image) {  // not a picture by path after all: nothing of ours
    obj->removeSelf();
    image = app.rt.display.newImage(parent, {});
  }
  // Centred on the icon's origin.
  image->x = 0;
  image->y = 0;
  return image;
}

}  // namespace

// Plain new, because make_shared cannot reach the private constructor.
std::shared_ptr<doll> doll::make(App& app, platform::Group& parent, json record, const std::string& key) {
  return std::shared_ptr<doll>(new doll(app, parent, std::move(record), key));
}

doll::doll(App& app, platform::Group& parent, json record, const std::string& givenKey) : app_(app) {
  if (!record.is_object()) {
    dprint(app_.print, "doll: no doll record to show");
    record = json::object();
  }
  key = givenKey.empty() ? app_.randomString(7, "%l%d") : givenKey;
  record["key"] = key;
  params = std::move(record);
  term = static_cast<int>(app_.rt.random.range(400, 600));

  auto g = std::make_shared<IconGroup>();
  parent.insert(g);
  g->key = key;
  g->term = term;
  g->value = key;
  g->params = params;
  group_ = g;

  // A missing or unconvertible id becomes 0 and a fraction is rounded down: 12.7 gives n = 12, so
  // doll/12-1.png and doll/12-2.png.
  const auto id = params.contains("id") ? toNumber(params["id"]) : std::nullopt;
  const long long n = id ? static_cast<long long>(std::floor(id->get<double>())) : 0;
  const std::string base = app_.config.ImgDir + "doll/" + std::to_string(n);
  frame1_ = frame(app_, g.get(), base + "-1.png");
  if (n > 10) {
    frame2_ = frame(app_, g.get(), base + "-2.png");
    if (!frame2_->picture()) {
      frame2_->removeSelf();
      frame2_.reset();
    }
  }
  // Dolls up to 10 have one picture; a second that cannot be loaded is the first one again.
  if (!frame2_) frame2_ = frame(app_, g.get(), base + "-1.png");
  // The tilt is set on the fallback too, so an icon with a single picture still visibly rocks.
  frame2_->rotation = kTilt;
  g->frame1 = frame1_;
  g->frame2 = frame2_;
  // activate() does not choose a frame, so the upright one must be picked before it.
  g->show(false);
  activate();
}

doll::~doll() { icon(group_).flips.clear(); }

void doll::activate() {
  IconGroup& g = icon(group_);
  g.flips.clear();
  // A removed group has already had its markRemoved(), so timers started now would not be ended by
  // it.
  if (g.removed()) return;
  std::weak_ptr<IconGroup> weak = std::static_pointer_cast<IconGroup>(group_);
  platform::Timers& timers = app_.rt.timers;
  // Copied, so that the callbacks never reach back into the doll.
  const int period = term;
  // With a term of 450, frame 2 shows at 500 ms, frame 1 at 950 and frame 2 again at 1400.
  g.flips += timers.performWithDelay(kFirstFlipMs, [weak, &timers, period](const platform::Timers::Fired&) {
    auto self = weak.lock();
    if (!self) return;
    self->show(true);
    self->flips += timers.performWithDelay(
        period,
        [weak](const platform::Timers::Fired&) {
          if (auto g = weak.lock()) g->show(!g->showingSecond());
        },
        0);
  });
}

void doll::deactivate() {
  IconGroup& g = icon(group_);
  // Timers go first, so no later flip can undo the return to frame 1.
  g.flips.clear();
  g.show(false);
  app_.rt.markDirty();
}

}  // namespace game
