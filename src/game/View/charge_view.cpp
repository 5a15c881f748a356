#include "View/charge_view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr float kWall = 10;
constexpr float kWallDepth = 200;
constexpr float kFieldTop = 80;          // the top wall runs from here down kWall
constexpr float kFieldBottom = 198;      // the bottom wall ends this far above the screen's bottom
constexpr float kChainReach = 100;       // across and up or down, bounds included
constexpr double kChainDelayMs = 200;
constexpr float kPush = 1000;            // force per unit of the random push
constexpr float kIconRadius = 45;        // the icon's body, a circle inside its picture
constexpr float kIconPicture = 110;      // the doll pictures' side

platform::BodyOptions wallBody() {
  platform::BodyOptions o;
  o.friction = 0.5f;
  o.bounce = 1;
  return o;
}

}  // namespace

charge_view::charge_view(App& app) : app_(app) {}

void charge_view::create(platform::Group& parent) {
  destroy();
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  app_.rt.physics.start();
  app_.rt.physics.setGravity(0, 0);
  group_ = display.newGroup(&parent);

  auto bg = newImage(app_, group_.get(), "Images/bg.png");
  bg->x = W / 2;
  bg->y = H / 2;
  bg->blocksTouches = true;
  field_ = display.newGroup(group_.get());
  helperLayer_ = display.newGroup(group_.get());
  helper_ = app_.helper.make();

  const float d = app_.user_model.num("is_block", 0) == 0 ? -30 : -70;
  addButton("Images/charge/video.png", "video", 70, H - 380);
  addButton("Images/charge/limit.png", "share", W - 70, H - 380);
  addButton("Images/charge/limit.png", "review", W - 70, H - 380);
  addButton("Images/charge/roulette.png", "roulette", W - 75, 360 + d);
  addButton("Images/charge/recover.png", "charge", 75, 360 + d);
  rouletteLabel_ = display.newText(group_.get(), "0:00", 0, 0, 30, false);
  rouletteLabel_->x = W - 40;
  rouletteLabel_->y = 360 + d + 52;
  rouletteLabel_->setFillColor(122, 82, 140);

  charm_ = std::make_unique<Digits>(app_, group_.get(), "0", "Images/number", W / 2, 45);
  showCharm(app_.playerInfo.num("strength"));
  auto consume = newHitArea(app_, group_.get(), W - 260, 0, 260, 110, "consume");
  held_ += consume->addTapListener([this](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    dispatchEvent({kTapEvent, {{"value", "consume"}}});
    return true;
  });
  item_ = std::make_unique<Digits>(app_, group_.get(), "0", "Images/number", W - 110, 55);
  item_->group()->xScale = item_->group()->yScale = 0.8f;
  showItem(app_.user_model.num("item", 0));

  footer_ = app_.footer.make();
  footer_->show(*group_);

  // The walls' inner faces close the field; they are thick outwards so that an icon pressed
  // hard against one (a crowd at the start) cannot slip through it.
  addWall(kWall - kWallDepth, -kWallDepth, kWallDepth, H + 2 * kWallDepth);
  addWall(W - kWall, -kWallDepth, kWallDepth, H + 2 * kWallDepth);
  addWall(-kWallDepth, kFieldTop + kWall - kWallDepth, W + 2 * kWallDepth, kWallDepth);
  addWall(-kWallDepth, H - kFieldBottom - kWall, W + 2 * kWallDepth, kWallDepth);

  if (app_.flags.isDeveloped)
    for (const char* hidden : {"charge", "review", "share"}) hideButton(hidden);
  changeStatus();
  dispatchEvent({kCreateFinishEvent});
}

void charge_view::addButton(const char* picture, const char* value, float x, float y) {
  auto button = newImage(app_, group_.get(), picture);
  button->value = value;
  button->x = x;
  button->y = y;
  button->value = value;
  held_ += button->addTapListener([this, v = std::string(value)](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    dispatchEvent({kTapEvent, {{"value", v}}});
    return true;
  });
  app_.rt.physics.addBody(button, platform::BodyType::Static, wallBody());
  buttons_[value] = button;
}

// A hidden button takes its body along: icons pass where it stood.
void charge_view::hideButton(const char* value) {
  const auto& button = buttons_[value];
  button->isVisible = false;
  app_.rt.physics.removeBody(*button);
}

void charge_view::addWall(float left, float top, float w, float h) {
  auto wall = app_.rt.display.newRect(group_.get(), left, top, w, h);
  wall->isVisible = false;
  app_.rt.physics.addBody(wall, platform::BodyType::Static, wallBody());
}

void charge_view::destroy() {
  if (!group_) return;
  clearIcons();
  held_.clear();
  app_.rt.physics.stop();
  footer_.reset();
  helper_.reset();
  group_->removeSelf();
  group_.reset();
  field_.reset();
  helperLayer_.reset();
  buttons_.clear();
  charm_.reset();
  item_.reset();
  rouletteLabel_.reset();
}

void charge_view::clearIcons() {
  for (auto& [key, entry] : icons_) {
    entry.icon->deactivate();
    entry.icon->group()->removeSelf();
  }
  icons_.clear();
}

std::string charge_view::place(const json& option) {
  if (!group_) return {};  // the scene was left meanwhile
  std::string given = option.contains("key") && option["key"].is_string() ? option["key"].get<std::string>() : "";
  // A key already on the field (a damaged cache) gets a new one rather than hiding an icon.
  if (icons_.count(given)) given.clear();
  auto icon = doll::make(app_, *field_, app_.doll_model.pick(option), given);
  const float W = app_.config.W, H = app_.config.H;
  auto& random = app_.rt.random;
  const auto& g = icon->group();
  g->x = static_cast<float>(random.range(100, static_cast<long long>(W / 2)));
  // New icons start low in the left half, in a band 200 to 250 above the bottom, lifted so that
  // an icon never lies across the bottom wall: one placed across it would be stuck in it.
  const float lift = std::max(0.f, kFieldBottom + kWall + g->height() / 2 + 2 - 200);
  g->y = static_cast<float>(H - random.range(200, 250)) - lift;
  const std::string key = icon->key;
  g->blocksTouches = true;
  held_ += g->addTouchListener([this, key](const platform::TouchEvent& e) {
    auto it = icons_.find(key);
    if (it == icons_.end() || it->second.collected) return true;
    Icon& entry = it->second;
    if (e.phase == platform::TouchPhase::Began) {
      entry.focus = true;
    } else if (e.phase == platform::TouchPhase::Cancelled) {
      entry.focus = false;
    } else if (e.phase == platform::TouchPhase::Ended && entry.focus) {
      entry.focus = false;
      chained_ = false;
      dispatchEvent({kTouchEvent,
                     {{"value", key}, {"params", entry.icon->params}, {"x", e.x}, {"y", e.y}}});
    }
    return true;
  });
  platform::BodyOptions body;
  // As heavy as its picture at density 1 (the circle alone would be half that and drift twice
  // as fast as a push means).
  body.density = kIconPicture * kIconPicture / (std::numbers::pi_v<float> * kIconRadius * kIconRadius);
  // No friction: with full bounce and no damping every contact then keeps the icons' speed, where
  // friction would drain it until a crowd lay still along the bottom wall.
  body.friction = 0;
  body.bounce = 1;
  body.fixedRotation = true;
  body.sleeps = false;  // the icons drift for as long as the scene shows
  body.passesThroughOverlaps = true;  // a new icon may be placed over others
  body.radius = kIconRadius;
  app_.rt.physics.addBody(g, platform::BodyType::Dynamic, body);
  // A push of nothing would leave the icon standing until another one strikes it: drawn again.
  long long fx = 0, fy = 0;
  while (fx == 0 && fy == 0) {
    fx = random.range(-6, 6);
    fy = random.range(-6, 6);
  }
  app_.rt.physics.applyForce(*g, static_cast<float>(fx) * kPush, static_cast<float>(fy) * kPush);
  icons_[key] = Icon{icon};
  return key;
}

void charge_view::createPotions(int count, const json& cache, bool rareLast) {
  clearIcons();
  json list = json::array();
  for (int i = 0; i < count; ++i) {
    const json cached = cache.is_array() && static_cast<std::size_t>(i) < cache.size() ? cache[i] : json();
    json option = json::object();
    if (cached.is_object()) {
      if (cached.contains("key")) option["key"] = cached["key"];
      if (cached.contains("value")) option["data"] = cached["value"];
    }
    if (rareLast && i == count - 1) {
      option.erase("data");
      option["rarity"] = 2;
    }
    const std::string key = place(option);
    if (!key.empty()) list.push_back({{"key", key}, {"value", icons_[key].icon->params}});
  }
  dispatchEvent({kCreatePotionsEvent, {{"data", list}}});
}

void charge_view::createPotion() {
  const std::string key = place(json::object());
  if (key.empty()) return;
  dispatchEvent({kCreatePotionEvent, {{"additional_data", {{"key", key}, {"value", icons_[key].icon->params}}}}});
}

void charge_view::collect(const std::string& key, bool chain) {
  auto it = icons_.find(key);
  if (it == icons_.end() || it->second.collected) return;
  it->second.collected = true;
  auto icon = it->second.icon;
  if (chain) chainFrom(key);
  icon->deactivate();
  auto g = icon->group();
  app_.rt.physics.removeBody(*g);
  auto effect = newImage(app_, field_.get(), "Images/charge/effect.png");
  effect->x = g->x;
  effect->y = g->y;
  effect->xScale = effect->yScale = 0.2f;
  field_->insert(g);  // the icon spins onto the effect, above it
  auto& tr = app_.rt.transitions;
  platform::Tween grow;
  grow.xScale = grow.yScale = 1;
  grow.time = 300;
  grow.easing = platform::easing::inBack;
  grow.onComplete = [this, g, effect, key](platform::DisplayObject&) {
    platform::Tween spin;
    spin.rotation = 1800;
    spin.x = effect->x;
    spin.y = effect->y;
    spin.xScale = spin.yScale = 0.01f;
    spin.alpha = 0;
    spin.time = 200;
    spin.onComplete = [this, g, effect, key](platform::DisplayObject&) {
      g->removeSelf();
      effect->removeSelf();
      icons_.erase(key);
      dispatchEvent({kRemoveEvent});
    };
    held_ += app_.rt.transitions.to(g, spin);
  };
  held_ += tr.to(effect, grow);
}

void charge_view::chainFrom(const std::string& key) {
  if (chained_) return;
  const auto& g = icons_[key].icon->group();
  for (auto& [other, entry] : icons_) {
    if (other == key || entry.collected) continue;
    const auto& o = entry.icon->group();
    if (std::abs(o->x - g->x) > kChainReach || std::abs(o->y - g->y) > kChainReach) continue;
    chained_ = true;
    held_ += app_.rt.timers.performWithDelay(
        kChainDelayMs,
        [this, other = other](const platform::Timers::Fired&) {
          auto found = icons_.find(other);
          if (found == icons_.end() || found->second.collected) return;
          dispatchEvent({kTouchEvent, {{"value", other}, {"params", found->second.icon->params}}});
        });
    return;
  }
}

void charge_view::changeStatus() {
  const bool twitter = app_.playerInfo.num("twitter") == 1;
  const bool review = app_.playerInfo.num("review") == 1 || app_.flags.isDeveloped;
  if (twitter) hideButton("share");
  if (review) hideButton("review");
  dispatchEvent({kChangeStatusFinishEvent, {{"twitter", twitter}, {"review", review}}});
}

void charge_view::showCharm(double value) {
  if (!charm_) return;
  charm_->text(std::to_string(static_cast<long long>(value)));
  // Right-aligned at the centre.
  charm_->group()->x = app_.config.W / 2 - charm_->group()->width() / 2;
}

void charge_view::showItem(double value) {
  if (item_) item_->text(std::to_string(static_cast<long long>(value)));
}

void charge_view::setRouletteLabel(const std::string& text) {
  if (rouletteLabel_) rouletteLabel_->setText(text);
}

bool charge_view::snapshot(const std::filesystem::path& file) {
  // Only the screen: the walls reach far beyond it.
  return group_ && app_.rt.capture(*group_, file, {.background = {255, 255, 255, 255}, .screenOnly = true});
}

void charge_view::showHelper() {
  if (helper_) helper_->show(*helperLayer_);
}

void charge_view::removeHelper() {
  if (helper_) helper_->hide();
}


}  // namespace game
