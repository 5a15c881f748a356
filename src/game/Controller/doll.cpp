/*
 * Builds an icon of two pictures and alternates them by timer. make settles the record (a draw
 * with a minimum rarity, the record given, or a free draw, in that order), and the constructor
 * builds the group, loads the pictures by the record's id and calls activate. The timer handles
 * live in an Anim shared by the group and the callbacks, so removing the group, destroying the
 * doll or a callback that finds its group gone can each end the flipping.
 */
#include "Controller/doll.hpp"

#include <cmath>

#include "App.hpp"
#include "Model/doll_model.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr double kFirstFlipMs = 500;
constexpr float kTilt = 5;

// The icon's timers. Timer callbacks hold it, so a callback that finds its icon gone can still
// cancel them.
struct Anim {
  explicit Anim(platform::Timers& t) : timers(t) {}
  platform::Timers& timers;
  platform::TimerHandle delay = 0, flip = 0;
  // 0 stands for no timer, so a second cancel finds nothing to do.
  void cancel() {
    if (delay) timers.cancel(delay);
    if (flip) timers.cancel(flip);
    delay = flip = 0;
  }
};

// The icon's display group. Removing it (itself or with a group above it) cancels its timers.
class IconGroup : public platform::Group {
 public:
  explicit IconGroup(platform::Timers& timers) : anim(std::make_shared<Anim>(timers)) {}
  std::shared_ptr<Anim> anim;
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
    anim->cancel();
    Group::markRemoved();
  }
};

// The cast is unchecked: it holds only for the group_ made in the doll constructor, which is an
// IconGroup.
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

bool given(const json& option, const char* field) {
  return option.is_object() && option.contains(field) && !option[field].is_null();
}

}  // namespace

std::shared_ptr<doll> doll::make(App& app, doll_model& catalogue, platform::Group& parent, const json& option) {
  json record;
  if (given(option, "rarity")) {
    const auto minimum = toNumber(option["rarity"]);
    // The minimum is rounded up, so 2.3 asks for 3; a value that is no number asks for 1.
    record = catalogue.gachaConfirmRarity(minimum ? static_cast<int>(std::ceil(minimum->get<double>())) : 1);
  } else if (given(option, "data")) {
    record = option["data"];
  } else {
    record = catalogue.gacha();
  }
  return std::shared_ptr<doll>(new doll(app, parent, std::move(record), option));
}

std::shared_ptr<doll> doll::make(App& app, platform::Group& parent, const json& option) {
  return make(app, app.doll_model, parent, option);
}

doll::doll(App& app, platform::Group& parent, json record, const json& option) : app_(app) {
  if (!record.is_object()) {
    dprint(app_.print, "doll: no doll record to show");
    record = json::object();
  }
  key = given(option, "key") && option["key"].is_string() && !option["key"].get<std::string>().empty()
            ? option["key"].get<std::string>()
            : app_.randomString(7, "a-z0-9");
  record["key"] = key;
  params = std::move(record);
  // Each doll draws its own period, so icons side by side tend to drift out of step.
  term = static_cast<int>(app_.rt.random.range(400, 600));

  auto g = std::make_shared<IconGroup>(app_.rt.timers);
  parent.insert(g);
  g->key = key;
  g->term = term;
  g->value = key;
  g->params = params;
  group_ = g;

  const auto id = params.contains("id") ? toNumber(params["id"]) : std::nullopt;
  // An id of 12 gives 12-1.png and 12-2.png; a missing or non-numeric id gives picture 0.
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
  // The tilt keeps the flip visible even when both frames show the same picture.
  frame2_->rotation = kTilt;
  g->frame1 = frame1_;
  g->frame2 = frame2_;
  g->show(false);
  activate();
}

doll::~doll() { icon(group_).anim->cancel(); }

void doll::activate() {
  IconGroup& g = icon(group_);
  // A second activate would otherwise leave the earlier flip running beside the new one.
  g.anim->cancel();
  if (g.removed()) return;
  // The callbacks get a weak pointer and copies of what they need, so a waiting timer neither
  // keeps the group alive nor reads the doll.
  std::weak_ptr<IconGroup> weak = std::static_pointer_cast<IconGroup>(group_);
  platform::Timers& timers = app_.rt.timers;
  const std::shared_ptr<Anim> anim = g.anim;
  const int period = term;
  const std::string tag = key;
  anim->delay = timers.performWithDelay(
      kFirstFlipMs,
      [weak, anim, &timers, period, tag](const platform::Timers::Fired&) {
        // This timer has fired, so its handle is dropped before flip takes over; a later cancel
        // then deals with the flip alone.
        anim->delay = 0;
        auto self = weak.lock();
        if (!self || self->removed()) return anim->cancel();
        self->show(true);
        anim->flip = timers.performWithDelay(
            period,
            [weak, anim](const platform::Timers::Fired&) {
              auto self = weak.lock();
              if (!self || self->removed()) return anim->cancel();
              self->show(!self->showingSecond());
            },
            0, tag);
      },
      1, tag);
}

void doll::deactivate() {
  IconGroup& g = icon(group_);
  g.anim->cancel();
  g.show(false);
  app_.rt.markDirty();
}

}  // namespace game
