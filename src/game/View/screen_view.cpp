/*
 * Plays a story line by line from the parallel lists of the screen model. A finished load builds
 * the widgets and lays the first line; moveStory() puts up the background, continueLine() adds
 * portraits, sounds and text, and written() marks the line as waiting for a tap. Taps only go out
 * as events, so the owner decides when to call moveStory() again. counter_ names the next line to
 * lay, one ahead of the line on screen, and several checks rely on that.
 */
#include "View/screen_view.hpp"

#include <filesystem>

#include "App.hpp"
#include "Controller/playerInfo.hpp"
#include "platform/Files.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {
constexpr float kTextSize = 26;
constexpr float kNameSize = 30;
constexpr int kGrey = 50;
// The "next" marker fades in and out over 500 ms each way, in steps of a tenth of a second, so a
// line waiting for its tap costs a few small redraws a second rather than one every frame.
constexpr double kBlinkMs = 500, kBlinkStepMs = 100;

// Gives nothing for a missing or non-numeric effect, so comparing the result with 1.0 or -1.0 is
// simply false for such a record.
std::optional<double> effectOf(const json& record) {
  if (!record.is_object() || !record.contains("effect")) return std::nullopt;
  auto n = toNumber(record["effect"]);
  return n ? std::optional<double>(n->get<double>()) : std::nullopt;
}

std::string text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return Print::toText(v);
  return {};
}
}  // namespace

// Scans byte by byte. In "Hi @first_name!" three bytes are copied, the match at 3 skips 11 to 14,
// and "!" is copied. This does not split UTF-8 characters, as "@" never occurs inside a multi-byte
// one.
std::string replacePlaceholders(const std::string& text, const std::string& firstName, const std::string& lastName) {
  static const std::string first = "@first_name", last = "@last_name";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, first.size(), first) == 0) {
      out += firstName;
      i += first.size();
    } else if (text.compare(i, last.size(), last) == 0) {
      out += lastName;
      i += last.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

screen_view::screen_view(App& app) : app_(app) {}

screen_view::~screen_view() { destroy(); }

void screen_view::init(platform::Group& parent) {
  destroy();
  group_ = app_.rt.display.newGroup(&parent);
  counter_ = 1;
  ended_ = false;
  held_ += app_.screen_model.listen([this](const Event& e) {
    // Events without a numeric id, or with a negative one, leave the view as it is.
    if (e.name != screen_model::kSetFinishEvent || !e["id"].is_number() || e["id"].get<double>() < 0) return;
    app_.lib.hideModal();
    create();
    moveStory();
  });
}

// Does nothing before init() or when the widgets exist already. The order of creation is the
// stacking order: pictures lie under the text window, and the texts over it.
void screen_view::create() {
  if (!group_ || background_) return;
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  background_ = display.newRect(group_.get(), 0, 0, W, H);
  background_->setFillColor(0, 0, 0);
  pictures_ = display.newGroup(group_.get());
  window_ = newImage(app_, group_.get(), app_.config.ImgDir + "story/popup.png");
  window_->x = W / 2;
  window_->y = H - 120 - window_->height() / 2;
  // The plate overlaps the window's top edge and lies over it, so the name shows whole.
  namePlate_ = newImage(app_, group_.get(), app_.config.ImgDir + "story/name.png");
  namePlate_->x = 210;
  namePlate_->y = H - 320 - namePlate_->height() / 2;
  namePlate_->isVisible = false;
  next_ = newImage(app_, group_.get(), app_.config.ImgDir + "story/next.png");
  next_->x = W - 50;
  next_->y = H - 120 - 50;
  next_->isVisible = false;
  texts_ = display.newGroup(group_.get());
  createToggles();
  // The background and the window share one listener, which reads `value` and `params` at the
  // moment of the tap. setTapState() can therefore change what a tap means without replacing the
  // listener.
  for (const platform::ObjectPtr& tappable : {platform::ObjectPtr(background_), window_}) {
    tappable->isHitTestable = true;
    held_ += tappable->addTapListener([this](const platform::TapEvent& e) {
      dispatchEvent({kTapEvent, {{"value", e.target->value}, {"params", e.target->params}}});
      return true;
    });
  }
}

void screen_view::createToggles() {
  // Secondary buttons of the panel look, 48 high, in a row at the top right, clear of the text
  // window and of the ad placements at the bottom.
  static const std::pair<const char*, const char*> kToggles[] = {
      {"backlog", "ログ"}, {"auto", "オート"}, {"skip", "スキップ"}, {"settings", "設定"}};
  auto& display = app_.rt.display;
  constexpr float kWidth = 112, kHeight = 48, kGap = 8, kTop = 24;
  // The row ends 16 from the right edge. Four buttons with gaps take 4 × 120 = 480, and the gap
  // after the last is given back, so the first starts at W - 488.
  float left = app_.config.W - 16 - std::size(kToggles) * (kWidth + kGap) + kGap;
  for (const auto& [value, label] : kToggles) {
    Toggle t;
    t.button = display.newRoundedRect(group_.get(), left, kTop, kWidth, kHeight, 16);
    t.button->strokeWidth = 2;
    t.button->value = value;
    t.label = display.newText(group_.get(), label, 0, 0, 22, true);
    t.label->x = left + kWidth / 2;
    t.label->y = kTop + kHeight / 2;
    held_ += t.button->addTapListener([this, v = std::string(value)](const platform::TapEvent&) {
      dispatchEvent({kTapEvent, {{"value", v}, {"params", nullptr}}});
      return true;
    });
    toggles_[value] = std::move(t);
    left += kWidth + kGap;
  }
  setToggles(false, false);
}

// Only "auto" and "skip" can light up; the backlog and settings buttons keep the off colours
// whatever is passed.
void screen_view::setToggles(bool autoOn, bool skipOn) {
  for (auto& [value, t] : toggles_) {
    const bool on = (value == "auto" && autoOn) || (value == "skip" && skipOn);
    // Off: Cream with a Lavender dusk stroke and a Twilight violet label; on: Sakura, navy label.
    if (on) t.button->setFillColor(246, 184, 200, 235);
    else t.button->setFillColor(255, 246, 234, 220);
    if (on) t.button->setStrokeColor(233, 143, 166);
    else t.button->setStrokeColor(185, 166, 214);
    if (on) t.label->setFillColor(30, 37, 70);
    else t.label->setFillColor(126, 111, 168);
  }
}

// The ended_ check is needed because endReading() leaves the last line's "next" state on the
// background.
bool screen_view::waitingAt(int k) const {
  return background_ && background_->value == "next" && background_->params == k && !ended_;
}

void screen_view::tapWindow() {
  if (!window_ || ended_ || window_->value.empty()) return;
  dispatchEvent({kTapEvent, {{"value", window_->value}, {"params", window_->params}}});
}

// Both objects get the same state, so a tap beside the window means the same as one on it. It is
// "popup" from the moment a line is laid and "next" once it is written out.
void screen_view::setTapState(const std::string& value, int number) {
  for (auto* o : {static_cast<platform::DisplayObject*>(background_.get()), window_.get()}) {
    o->value = value;
    o->params = number;
  }
}

// A missing or null entry and an empty string differ: the first gives the fallback, the second
// means no picture. Without "person1" a line shows portrait "1"; with "person1" set to "" it shows
// none.
std::string screen_view::pictureName(const json& record, const char* key, const std::string& fallback) const {
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return fallback;
  const std::string name = text(record[key]);
  if (name.empty() && record[key].is_string()) return {};
  if (!platform::Files::safeName(name)) {
    dprint(app_.print, std::string("screen_view: bad picture name in ") + key);
    return fallback;
  }
  return name;
}

// `fallback` stands in only when the value is not a string; an empty string stays empty. The
// built-in player names apply only when the player data lacks the key.
std::string screen_view::replaceNames(const json& value, const std::string& fallback) const {
  const json& d = app_.playerInfo.playerInfoData;
  const std::string first = d.contains("first_name") ? text(d["first_name"]) : "美咲";
  const std::string last = d.contains("last_name") ? text(d["last_name"]) : "青葉";
  return replacePlaceholders(value.is_string() ? value.get<std::string>() : fallback, first, last);
}

// Prefers a file in the documents folder and otherwise asks the server for the picture. `name`
// becomes part of a path and a URL, so pass only what pictureName() returned.
platform::ObjectPtr screen_view::portrait(const std::string& name) {
  const std::string downloaded = "person/" + name + ".png";
  const auto local = app_.rt.files.resolve(platform::Base::Documents, downloaded);
  // With an error code, exists() reports a file system failure as false instead of throwing, and
  // the server picture is used.
  std::error_code ec;
  auto pic = local && fs::exists(*local, ec)
                 ? newImage(app_, pictures_.get(), downloaded, platform::Base::Documents)
                 : newImage(app_, pictures_.get(), app_.config.urlBase + "/assets/" + name + ".png");
  // A picture still downloading is a group at the origin; moving it asks for its centre there.
  pic->x = app_.config.W / 2;
  pic->y = app_.config.H / 2;
  return pic;
}

// The timer is held in held_, so destroy() cancels it. The weak pointer is a second guard: `fn`
// runs only while the group it was started for still exists and has not been removed.
void screen_view::after(double ms, std::function<void()> fn) {
  std::weak_ptr<platform::Group> alive = group_;
  held_ += app_.rt.timers.performWithDelay(ms, [alive, fn = std::move(fn)](const platform::Timers::Fired&) {
    if (auto g = alive.lock(); g && !g->removed()) fn();
  });
}

// Lays the background of line counter_ and moves the counter on. An empty story ends at once, as 1
// is already past its 0 lines.
void screen_view::moveStory() {
  if (!group_ || !background_ || ended_) return;
  const int k = counter_;
  const json& image = app_.screen_model.image;
  if (k > static_cast<int>(image.size())) return endReading();
  // The moment a line's screen is laid, for scripted checks and the reading benchmark.
  app_.rt.trace.line("reader line " + std::to_string(k));
  setTapState("popup", k);
  const json& record = image[static_cast<std::size_t>(k) - 1];
  if (!record.is_object()) dprint(app_.print, "screen_view: line without staging", k);
  Line& line = lines_[k];
  const std::string bg = pictureName(record, "bg", "1");
  if (!bg.empty()) {
    auto pic = newImage(app_, pictures_.get(), app_.config.ImgDir + "bg/" + bg + ".jpg");
    pic->x = app_.config.W / 2;
    pic->y = app_.config.H / 2;
    line.pictures.push_back(pic);
  }
  // The black cover goes on top of everything in the group, so the old line is taken away and the
  // new one set up beneath it. continueLine() removes it.
  cover_ = newBackdrop(app_, group_.get(), 0, 0, 0, 255);
  removeLine(k - 1);
  // This must come before continueLine(), because written(k) accepts a line only when counter_ is
  // k + 1.
  ++counter_;
  // Effect 1 opens a scene: the cover fades for 1000 ms, and the rest of the line follows 3000 ms
  // after the start, leaving the new background about two seconds without the text window.
  if (effectOf(record) == 1.0) {
    window_->alpha = 0;
    platform::Tween fade;
    fade.alpha = 0.f;
    fade.time = 1000;
    held_ += app_.rt.transitions.to(cover_, fade);
    after(3000, [this, k] { continueLine(k); });
  } else {
    continueLine(k);
  }
}

// Second half of laying line k, run at once or from the timer of effect 1; the index is checked
// again since the model is read afresh.
void screen_view::continueLine(int k) {
  if (cover_) cover_->removeSelf();
  cover_.reset();
  const json& image = app_.screen_model.image;
  if (k > static_cast<int>(image.size())) return;
  const json& record = image[static_cast<std::size_t>(k) - 1];
  const json previous = k > 1 ? image[static_cast<std::size_t>(k) - 2] : json();
  Line& line = lines_[k];
  const std::string person1 = pictureName(record, "person1", "1");
  platform::ObjectPtr first;
  if (!person1.empty()) line.pictures.push_back(first = portrait(person1));
  const std::string person2 = pictureName(record, "person2", "");
  if (!person2.empty()) {
    auto second = portrait(person2);
    second->x = app_.config.W * 3 / 4;
    line.pictures.push_back(second);
    // Two portraits share the screen at a quarter and three quarters of its width, for W = 640 at
    // 160 and 480. A lone first one stays in the middle.
    if (first) first->x = app_.config.W / 4;
  }
  const std::string popup = pictureName(record, "popup", "");
  if (!popup.empty()) {
    auto pic = newImage(app_, pictures_.get(), app_.config.ImgDir + "story/popup/" + popup + ".png");
    pic->x = app_.config.W / 2;
    pic->y = 350;
    line.pictures.push_back(pic);
    if (k > 1 && pictureName(previous, "popup", "") != popup) {
      platform::Tween in;
      in.alpha = 255.f;
      in.time = 300;
      pic->alpha = 0;
      held_ += app_.rt.transitions.to(pic, in);
    }
  }
  // The object check comes first because json::value() throws on anything but an object.
  if (auto n = toNumber(record.is_object() ? record.value("sound", json()) : json()))
    app_.sound.play(app_.sound.storySound(n->get<int>()));
  // The music changes only between two lines that both name a track, and only when the names
  // differ. An unchanged track plays on without a restart.
  if (k > 1 && record.is_object() && previous.is_object() && record.contains("bgm") && previous.contains("bgm")) {
    const std::string now = pictureName(record, "bgm", ""), before = pictureName(previous, "bgm", "");
    if (!now.empty() && !before.empty() && now != before) app_.sound.changeLoop(app_.sound.music("bgm/" + now + ".mp3"));
  }
  // `name` and `story` are read at the same index as `image`, so the model must hold an entry in
  // each list for every line.
  const std::string name = replaceNames(app_.screen_model.name[static_cast<std::size_t>(k) - 1], "");
  line.name = app_.rt.display.newText(texts_.get(), name, 0, 0, kNameSize);
  line.name->setFillColor(kGrey, kGrey, kGrey);
  line.name->x = namePlate_->x;
  line.name->y = namePlate_->y;
  namePlate_->isVisible = !name.empty();
  SentenceOptions options;
  options.text = replaceNames(app_.screen_model.story[static_cast<std::size_t>(k) - 1], "Sample");
  // Copied before `options` is moved into newSentence(), since onLine needs the text afterwards.
  const std::string shown = options.text;
  options.group = texts_.get();
  options.x = 50;
  options.y = window_->y - window_->height() / 2 + 45;
  options.width = app_.config.W - 140;
  options.fontSize = kTextSize;
  options.time = 25;
  options.listener = [this, k] { written(k); };
  line.sentence = newSentence(app_, std::move(options));
  line.sentence->setFillColor(kGrey, kGrey, kGrey);
  // Brings back the window that effect 1 made transparent.
  window_->alpha = 255;
  if (onLine) onLine(k, record, name, shown);
  if (k > 1 && effectOf(record) == -1.0 && onChoicePoint) onChoicePoint(record);
}

void screen_view::written(int k) {
  if (!group_ || counter_ != k + 1) return;
  setTapState("next", k);
  next_->isVisible = true;
  next_->alpha = 0;
  blink(true);
  if (onWritten) onWritten(k);
}

// Each fade starts the opposite one when it completes, so the blinking runs until blink_ is
// disconnected. It is kept apart from held_ so that removeLine() can stop it alone.
void screen_view::blink(bool in) {
  platform::Tween t;
  t.alpha = in ? 255.f : 0.f;
  t.time = kBlinkMs;
  t.stepMs = kBlinkStepMs;
  t.onComplete = [this, in](platform::DisplayObject&) { blink(!in); };
  blink_ = app_.rt.transitions.to(next_, std::move(t));
}

// During the wait of effect 1 the line has an entry but no sentence yet, and the call does
// nothing.
void screen_view::showLine(int number) {
  auto it = lines_.find(number);
  if (it != lines_.end() && it->second.sentence) it->second.sentence->show();
}

void screen_view::removeLine(int k) {
  if (next_) {
    blink_.disconnect();
    next_->isVisible = false;
  }
  auto it = lines_.find(k);
  if (it == lines_.end()) return;
  if (it->second.name) it->second.name->removeSelf();
  if (it->second.sentence) it->second.sentence->group()->removeSelf();
  for (auto& p : it->second.pictures) p->removeSelf();
  lines_.erase(it);
}

// Setting ended_ first makes further moveStory() calls return, so the closing fade cannot start
// twice.
void screen_view::endReading() {
  ended_ = true;
  auto filter = app_.rt.display.newRect(group_.get(), 0, 0, app_.config.W, app_.config.H);
  filter->setFillColor(0, 0, 0);
  filter->alpha = 0;
  platform::Tween fade;
  fade.alpha = 255.f;
  fade.time = 1000;
  fade.onComplete = [this](platform::DisplayObject&) {
    removeLine(counter_ - 1);
    dispatchEvent({kGotoStoryFinishedEvent});
  };
  held_ += app_.rt.transitions.to(filter, std::move(fade));
}

// Ignored while an end picture is up. Everything goes into one holder, so hidePopup() can take it
// all away by removing that.
void screen_view::showPopup() {
  if (!group_ || ending_) return;
  auto holder = app_.rt.display.newGroup(group_.get());
  newBackdrop(app_, holder.get(), 0, 0, 0, 200);
  auto pic = newImage(app_, holder.get(), app_.config.ImgDir + "story/end/1.jpg");
  pic->x = app_.config.W / 2;
  pic->y = app_.config.H / 2;
  auto area = newHitArea(app_, holder.get(), 0, 0, app_.config.W, app_.config.H, "ended");
  held_ += area->addTapListener([this](const platform::TapEvent&) {
    dispatchEvent({kTapEvent, {{"value", "ended"}, {"params", nullptr}}});
    return true;
  });
  ending_ = holder;
}

void screen_view::hidePopup() {
  if (ending_) ending_->removeSelf();
  ending_.reset();
}

void screen_view::destroy() {
  // Listeners, timers and transitions go first, so none of them can fire into a view that is half
  // taken down. blink_ is not part of held_ and needs its own call.
  held_.clear();
  blink_.disconnect();
  lines_.clear();
  // Every widget was created somewhere inside this group, so removing it clears the screen; the
  // resets after it only let go of the handles.
  if (group_) group_->removeSelf();
  group_.reset();
  pictures_.reset();
  texts_.reset();
  background_.reset();
  cover_.reset();
  namePlate_.reset();
  window_.reset();
  next_.reset();
  ending_.reset();
  toggles_.clear();
}

}  // namespace game
