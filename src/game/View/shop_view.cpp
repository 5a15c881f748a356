/*
 * Builds the shop panel, fills its scrolling list and takes both away. `create` makes the
 * backdrop, the popup and an empty list; `createContents` or `showFailure` then fills that list,
 * and does nothing while there is none. Both start with `clearList`, which ends the token that
 * waiting picture fetches hold weakly, so a late answer for an earlier list lays out nothing.
 * Connections are kept in two sets, one living as long as the panel and one as long as the list's
 * contents. Taps leave as events, and a tap on the reward entry first opens its address and tells
 * the shop model.
 */
#include "View/shop_view.hpp"

#include <algorithm>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr float kListTop = 250, kListBottomMargin = 150;  // the list runs from 250 to 150 above the bottom
constexpr float kBack = 100, kBackInset = 40;               // the close area in the popup's top right corner
constexpr double kOpenMs = 500, kCloseMs = 300;
// On the list: the rose count's line, the reward entry's centre, the notes' cards.
constexpr float kRoseLineY = 60, kRewardY = 220, kGap = 30;
constexpr float kCardWidth = 520, kCardPadding = 24;
// The reward entry's frame (520 × 180) and the places on it, from its top-left corner: the
// picture's slot, the title's column, the price over the button drawn on the frame.
constexpr float kFrameWidth = 520, kFrameHeight = 180;
constexpr float kImageX = 80, kImageSlot = 110;
constexpr float kTitleX = 156, kTitleWidth = 160;
constexpr float kPriceX = 415, kPriceY = 52, kPriceWidth = 180;
// kPriceX is a centre shared by the price and the button, and kButtonY is the button's centre: the
// tap area runs from 315 to 515 across and from 82 to 152 down, inside the frame.
constexpr float kButtonY = 117, kButtonWidth = 200, kButtonHeight = 70;

const platform::Color kInk{30, 37, 70, 255};
const platform::Color kRose{232, 106, 140, 255};

// How roses and candies are come by here: the desktop has no store to buy them in.
struct Note {
  const char* title;
  const char* body;
};
constexpr Note kNotes[] = {
    {"薔薇について", "この版にはストアがないため、薔薇をお金で買うことはできません。チャージの動画やルーレットで手に入ります。"},
    {"キャンディについて", "キャンディは毎日5個まで回復します。ホームで動画を見ると1個もらえます。"},
};

// Tests the start of the string only, in lower case; it decides both whether an entry is usable
// and whether its picture has to be fetched.
bool isAddress(const json& v) {
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  return s.starts_with("http://") || s.starts_with("https://");
}

// The fallback stands in for a missing key, a value that is no string and an empty string alike.
// `entry` must be an object, since `value` throws on other kinds of json.
std::string textOr(const json& entry, const char* key, const char* fallback) {
  const json v = entry.value(key, json());
  return v.is_string() && !v.get<std::string>().empty() ? v.get<std::string>() : fallback;
}

void paint(platform::Text& text, platform::Color c) { text.setFillColor(c.r, c.g, c.b, c.a); }

// Walks depth first in child order. The reward group joins the list before the notes do, so its
// texts come out ahead of theirs although they are laid out later.
void collectTexts(const platform::DisplayObject& obj, std::vector<std::string>& out) {
  if (const auto* text = dynamic_cast<const platform::Text*>(&obj)) out.push_back(text->text());
  if (const auto* group = dynamic_cast<const platform::Group*>(&obj))
    for (const auto& child : group->children()) collectTexts(*child, out);
}

}  // namespace

json rewardEntryOf(const json& content) {
  if (!content.is_array()) return nullptr;
  for (const json& entry : content) {
    // The object test has to come first: `value` throws on json that is not an object.
    if (!entry.is_object() || !isAddress(entry.value("url", json()))) continue;
    const json id = entry.value("product_id", json());
    // For a number only the type counts, so an id of 0 is accepted, while an empty string is
    // passed over.
    if ((id.is_string() && !id.get<std::string>().empty()) || id.is_number()) return entry;
  }
  return nullptr;
}

std::string shop_view::frameUrl(const App& app) { return app.config.urlBase + "/assets/reward.png"; }

void shop_view::prepare(App& app, std::function<void()> done) {
  fetchImage(app, frameUrl(app), [done = std::move(done)](bool) {
    if (done) done();
  });
}

void shop_view::create(platform::Group& parent) {
  // An earlier panel goes at once, so the members below describe one panel at a time.
  destroy(false);
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  group_ = display.newGroup(&parent);
  backdrop_ = newBackdrop(app_, group_.get(), 0, 0, 0, 200);
  popup_ = display.newGroup(group_.get());
  auto popup = newImage(app_, popup_.get(), app_.config.ImgDir + "shop/popup.png");
  popup->x = W / 2;
  popup->y = H / 2;
  list_ = std::make_unique<platform::ScrollView>(display, popup_.get(), 0, kListTop, W, H - kListTop - kListBottomMargin);
  // The popup is placed by its centre, hence the half sizes. With W = 640 and a popup 600 wide,
  // `right` is 620 and the close area runs from 480 to 580.
  const float right = W / 2 + popup->width() / 2, top = H / 2 - popup->height() / 2;
  auto back = newHitArea(app_, popup_.get(), right - kBackInset - kBack, top + kBackInset, kBack, kBack, "back");
  held_ += back->addTapListener([this](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    dispatchEvent({kTapEvent, {{"value", "back"}}});
    return true;
  });
  // Whoever asked the ledger, its answer holds the count the line shows.
  held_ += app_.shop_model.listen([this](const Event&) { showRoses(); });
  held_ += openFromThin(app_.rt, popup_, kOpenMs, platform::easing::outExpo, true);
  // The finish event comes from a timer as long as the opening, not from the opening itself. Both
  // are kept in `held_`, so a panel destroyed early does not report that it has opened.
  held_ += app_.rt.timers.performWithDelay(kOpenMs,
                                           [this](const platform::Timers::Fired&) { dispatchEvent({kCreateFinishEvent}); });
}

// Drops the tap listeners before the objects they belong to, and swaps the token before the reward
// group goes. The new token's value means nothing; only its lifetime is looked at.
void shop_view::clearList() {
  listHeld_.clear();
  listAlive_ = std::make_shared<int>(0);
  reward_.reset();
  roses_.reset();
  auto& content = list_->content();
  while (content.numChildren() > 0) content.child(content.numChildren() - 1)->removeSelf();
  list_->scrollTo(0);
  list_->setScrollHeight(0);
  app_.rt.markDirty();
}

void shop_view::createContents(const json& content) {
  if (!list_) return;
  clearList();
  roses_ = app_.rt.display.newText(&list_->content(), "", 0, 0, 28, true);
  paint(*roses_, kInk);
  roses_->y = kRoseLineY;
  showRoses();
  float top = kRoseLineY + roses_->height() / 2 + kGap;
  const json entry = rewardEntryOf(content);
  if (!app_.flags.isRewarded && !app_.flags.isDeveloped && !entry.is_null()) {
    addReward(entry, kRewardY);
    // The entry's place is reserved now, though its pictures may arrive later: the frame covers
    // 130 to 310 and the notes start at 340, so nothing shifts afterwards.
    top = kRewardY + kFrameHeight / 2 + kGap;
  }
  for (const Note& note : kNotes) top = addNote(note.title, note.body, top) + kGap;
  // The scroll height is half as much again as the contents: notes ending at 770 leave `top` at
  // 800 and give 1200.
  list_->setScrollHeight(1.5f * top);
}

void shop_view::showFailure(const std::string& line) {
  if (!list_) return;
  clearList();
  const float W = app_.config.W;
  auto text = app_.rt.display.newText(&list_->content(), line, 0, 0, 26, true, kCardWidth, platform::Align::Center);
  paint(*text, kInk);
  text->x = W / 2;
  // Placed by its centre, so the text's upper edge stays at kRoseLineY however many lines it wraps
  // to.
  text->y = kRoseLineY + text->height() / 2;
}

void shop_view::showRoses() {
  // The ledger's listener lives as long as the panel, so it can call here while the list is empty
  // or shows a failure line.
  if (!roses_) return;
  roses_->setText("あなたの" + app_.config.charge_potion_name + "：" +
                  std::to_string(static_cast<long long>(app_.user_model.num("item", 0))) + "個");
  roses_->x = app_.config.W / 2;
  app_.rt.markDirty();
}

void shop_view::addReward(const json& entry, float centreY) {
  const float W = app_.config.W;
  reward_ = app_.rt.display.newGroup(&list_->content());
  // The group's origin becomes the frame's top-left corner, which the kImage, kTitle, kPrice and
  // kButton places count from. With W = 640 and a centre of 220 it lies at (60, 130).
  reward_->x = W / 2 - kFrameWidth / 2;
  reward_->y = centreY - kFrameHeight / 2;
  // The frame and the entry's picture are fetched first, so that both are laid out at their size.
  const json image = entry.value("image", json());
  auto layOut = [this, alive = std::weak_ptr<int>(listAlive_), entry, image] {
    // Tested before `this` is used: `destroy`, which the destructor also runs, resets the token,
    // so this callback may outlive the view. While the token lives, `reward_` is still the group
    // made above.
    if (alive.expired()) return;
    auto& display = app_.rt.display;
    auto* group = reward_.get();
    newImage(app_, group, frameUrl(app_));
    if (image.is_string()) {
      auto picture = newImage(app_, group, image.get<std::string>());
      const float side = std::max(picture->width(), picture->height());
      // The longer side decides and smaller pictures are not enlarged: 220 × 165 gets a scale of
      // 0.5 and shows at 110 × 82.5.
      if (side > kImageSlot) picture->xScale = picture->yScale = kImageSlot / side;
      picture->x = kImageX;
      picture->y = kFrameHeight / 2;
    }
    auto title = display.newText(group, textOr(entry, "name", kNoName), kTitleX, 0, 30, true, kTitleWidth,
                                 platform::Align::Left);
    paint(*title, kInk);
    title->y = kFrameHeight / 2;
    auto price = display.newText(group, textOr(entry, "price", kNoPrice), 0, 0, 27, true);
    paint(*price, kRose);
    // A long price is shrunk rather than wrapped: 240 wide gives a scale of 0.75.
    if (price->width() > kPriceWidth) price->xScale = price->yScale = kPriceWidth / price->width();
    price->x = kPriceX;
    price->y = kPriceY;
    auto button = newHitArea(app_, group, kPriceX - kButtonWidth / 2, kButtonY - kButtonHeight / 2, kButtonWidth,
                             kButtonHeight, "reward", entry);
    listHeld_ += list_->addTapListener(*button, [this, entry](const platform::TapEvent&) {
      app_.sound.play(app_.sound.entry("push"));
      app_.rt.openURL(entry.value("url", std::string()));
      // Indexing a const json needs the key to exist; `rewardEntryOf` lets no entry through
      // without a `product_id`.
      app_.shop_model.reward(entry["product_id"], {});
      dispatchEvent({kTapEvent, {{"params", entry}}});
      return true;
    });
    app_.rt.markDirty();
  };
  prepare(app_, [this, alive = std::weak_ptr<int>(listAlive_), image, layOut] {
    // Checked here as well, so that a list already gone does not start a second fetch.
    if (alive.expired()) return;
    // A picture that is no web address, or is missing, needs no fetch and goes straight to the
    // layout.
    if (isAddress(image)) fetchImage(app_, image.get<std::string>(), [layOut](bool) { layOut(); });
    else layOut();
  });
}

// Lays one card from `top` downwards and returns its lower edge, from which the caller places the
// next. With top = 340, a heading 30 high and a body 90 high, the body starts at 404 and the card
// ends at 518.
float shop_view::addNote(const std::string& title, const std::string& body, float top) {
  auto& display = app_.rt.display;
  const float W = app_.config.W, left = W / 2 - kCardWidth / 2, inner = kCardWidth - 2 * kCardPadding;
  auto card = display.newGroup(&list_->content());
  auto heading = display.newText(card.get(), title, left + kCardPadding, top + kCardPadding, 26, true);
  paint(*heading, kRose);
  const float bodyTop = top + kCardPadding + heading->height() + 10;
  auto text = display.newText(card.get(), body, left + kCardPadding, bodyTop, 22, false, inner, platform::Align::Left);
  paint(*text, kInk);
  const float bottom = bodyTop + text->height() + kCardPadding;
  auto frame = display.newRoundedRect(card.get(), left, top, kCardWidth, bottom - top, 20);
  frame->setFillColor(255, 248, 238);
  frame->setStrokeColor(246, 184, 200);
  frame->strokeWidth = 2;
  card->insert(0, frame);  // under the texts it is sized by
  return bottom;
}

std::vector<std::string> shop_view::texts() const {
  std::vector<std::string> out;
  if (list_) collectTexts(*list_->group(), out);
  return out;
}

// Connections go first, so no tap, timer or ledger change reaches a closing panel. The group and
// list then move into locals, so `exists` is false at once and a new panel can be built during the
// fade.
void shop_view::destroy(bool animate) {
  if (!group_) return;
  held_.clear();
  listHeld_.clear();
  listAlive_.reset();
  reward_.reset();
  roses_.reset();
  backdrop_.reset();
  popup_.reset();
  auto group = std::move(group_);
  // Shared ownership lets the closing callback hold the list by copy until the fade ends.
  std::shared_ptr<platform::ScrollView> list = std::move(list_);
  // A group already removed, for instance along with its parent, has nothing left to fade.
  if (!animate || group->removed()) {
    group->removeSelf();
    return;
  }
  platform::Tween out;
  out.alpha = 0.f;
  out.time = kCloseMs;
  out.easing = platform::easing::inBack;
  // The fade runs on by itself: it touches only the panel, which goes with the list at its end.
  out.onComplete = [group, list](platform::DisplayObject&) mutable {
    list.reset();
    group->removeSelf();
  };
  app_.rt.transitions.to(group, std::move(out)).release();
}

}  // namespace game
