/*
 * Runs two kinds of first-run guidance: a naming panel with native text fields, and full-screen
 * pages that report a tap. The names being typed live in the save area's params, where the fields'
 * listeners write them and the save tap reads, cleans and sends them. The native fields do not
 * move with the panel by themselves, so a frame listener places them again while it opens or
 * moves. Pages and pointer steps share one slot, and showing either first closes the naming panel.
 * `saveNames` stores such an answer and asks the player to confirm it.
 */
#include "View/tutorial_view.hpp"

#include "App.hpp"
#include "Module/display.hpp"
#include "platform/Utf8.hpp"

namespace game {

namespace {
// Where the name fields' centres sit on the panel at rest, from the screen's centre and middle.
constexpr float kFieldDx = 60, kLastDy = 160, kFirstDy = 310;
}  // namespace

// Works on whole UTF-8 characters, so the limit counts letters and not bytes: "美咲" counts as 2.
// Blanks at the ends go before the cut and do not use up the limit.
std::string cleanName(const std::string& typed, std::size_t maxChars) {
  std::vector<std::string> chars;
  for (const std::string& ch : platform::utf8::split(typed)) {
    const unsigned char c = static_cast<unsigned char>(ch[0]);
    // Control characters are one byte long in UTF-8, so longer characters pass untested. They are
    // dropped anywhere in the name: "a\nb" becomes "ab".
    if (ch.size() == 1 && (c < 0x20 || c == 0x7f)) continue;
    chars.push_back(ch);
  }
  auto blank = [](const std::string& ch) { return ch == " " || ch == "\t" || ch == "\u3000"; };
  while (!chars.empty() && blank(chars.front())) chars.erase(chars.begin());
  while (!chars.empty() && blank(chars.back())) chars.pop_back();
  if (chars.size() > maxChars) chars.resize(maxChars);
  std::string out;
  for (auto& ch : chars) out += ch;
  return out;
}

void tutorial_view::show_player_name(platform::Group& parent, bool open) {
  if (panel_) return;
  const float W = app_.config.W, H = app_.config.H;
  const json& d = app_.playerInfo.playerInfoData;
  const std::string last = d.value("last_name", json("青葉")).is_string() ? d["last_name"].get<std::string>() : "青葉";
  const std::string first = d.value("first_name", json("美咲")).is_string() ? d["first_name"].get<std::string>() : "美咲";
  panel_ = app_.rt.display.newGroup(&parent);
  newBackdrop(app_, panel_.get(), 0, 0, 0, 120);
  auto art = newImage(app_, panel_.get(), app_.config.ImgDir + "profile/profile.png");
  art->x = W / 2;
  art->y = H / 2;
  auto button = newImage(app_, panel_.get(), app_.config.ImgDir + "profile/save.png");
  button->x = W / 2;
  button->y = H - 120;
  const platform::Bounds b = button->contentBounds();
  // The area starts out holding the current names, so a tap on save without any typing sends
  // those. The minimum of 1 keeps its size above zero when the button picture has none.
  save_ = newHitArea(app_, panel_.get(), b.xMin, b.yMin, std::max(b.width(), 1.f), std::max(b.height(), 1.f), "save",
                     {{"status", {{"last", last}, {"first", first}}}});
  panelHeld_ += save_->addTapListener([this](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    json status = save_->params["status"];
    // Names are cleaned in a copy at the tap, which leaves the text in the fields as typed. A name
    // of blanks only becomes empty, and `saveNames` then keeps the old one.
    for (const char* key : {"last", "first"}) status[key] = cleanName(status.value(key, ""));
    dispatchEvent({kTapFinishEvent, {{"value", "save"}, {"params", nullptr}, {"status", status}}});
    return true;
  });
  auto field = [&](const char* value, const std::string& text) {
    auto f = app_.rt.native.newTextField(0, 0, 280, 40);
    f->value = value;
    f->maxChars = kNameChars;
    f->setSize(30);
    f->setAlign(platform::Align::Left);
    f->setHasBackground(false);
    f->setText(text);
    const std::string key = value;
    f->addInputListener([this, key](const platform::TextInputEvent& e) {
      // `hide_tutorial` resets the save area, so an input event that comes after it is dropped.
      if (!save_) return;
      save_->params["status"][key] = e.text;
      if (e.phase == platform::InputPhase::Began) raise(true);
      if (e.phase == platform::InputPhase::Ended) raise(false);
    });
    return f;
  };
  last_ = field("last", last);
  first_ = field("first", first);
  if (open) {
    opening_ = openFromThin(app_.rt, panel_, 200);
    follow();
  }
  restY_ = panel_->y;
  // Needed without an opening too, since the fields were created at (0, 0).
  placeFields();
}

void tutorial_view::raise(bool up) {
  if (!panel_ || !app_.rt.device().onScreenKeyboard()) return;
  platform::Tween move;
  // Counted from the rest position and not from where the panel is now, so repeated or interrupted
  // moves do not add up. With H = 1136 the panel goes 568 up and comes back to `restY_`.
  move.y = restY_ - (up ? app_.config.H / 2 : 0);
  move.time = 100;
  // A move still running gives way, so the last one decides where the panel ends.
  move_ = app_.rt.transitions.to(panel_, move);
  follow();
}

void tutorial_view::follow() {
  // One frame listener serves the opening and every move; a second call while it runs adds
  // nothing.
  if (follow_.connected()) return;
  follow_ = app_.rt.addFrameListener([this](double) {
    // Placing comes before the test, so the fields still take the panel's final position in the
    // frame where the motion is found to have ended.
    placeFields();
    if (!opening_.connected() && !move_.connected()) follow_.disconnect();
  });
}

void tutorial_view::placeFields() {
  if (!panel_) return;
  const platform::Affine m = panel_->worldTransform();
  const float W = app_.config.W, H = app_.config.H;
  for (const auto& [f, dy] : {std::pair{last_, kLastDy}, std::pair{first_, kFirstDy}}) {
    if (!f) continue;
    // The rest places go through the panel's transform. With W = 640 and H = 1136 the fields lie
    // at (380, 728) and (380, 878) on an unmoved panel, and at heights 160 and 310 once it is
    // raised by 568.
    const platform::Point p = m.apply({W / 2 + kFieldDx, H / 2 + dy});
    f->setPosition(p.x, p.y);
    f->setScale(panel_->xScale, panel_->yScale);
  }
}

// Stops everything that could move the panel or the fields before letting them go. The fields are
// removed directly, as they are not part of the group that `dismiss` takes away.
void tutorial_view::hide_tutorial(bool close) {
  if (!panel_) return;
  panelHeld_.clear();
  opening_.disconnect();
  move_.disconnect();
  follow_.disconnect();
  for (auto& f : {last_, first_})
    if (f) f->removeSelf();
  last_.reset();
  first_.reset();
  save_.reset();
  dismiss(app_.rt, panel_, nullptr, panel_, close);
  panel_.reset();
}

std::shared_ptr<platform::Group> tutorial_view::newPage(platform::Group& parent, const std::string& value, int number) {
  hide_tutorial(false);
  hideTutorial();
  page_ = app_.rt.display.newGroup(&parent);
  auto area = newHitArea(app_, page_.get(), 0, 0, app_.config.W, app_.config.H, value, number);
  area->blocksTouches = true;
  // A tap only reports. The page stays, and can report again, until `hideTutorial` or the next
  // page removes it.
  pageHeld_ += area->addTapListener([this, value, number](const platform::TapEvent&) {
    app_.sound.play(app_.sound.entry("push"));
    dispatchEvent({kTapFinishEvent, {{"value", value}, {"params", number}, {"status", nullptr}}});
    return true;
  });
  return page_;
}

void tutorial_view::show_filter_tutorial(int n, platform::Group& parent) {
  auto page = newPage(parent, "tutorial" + std::to_string(n), n);
  auto art = newImage(app_, page.get(), app_.config.ImgDir + "tutorial/bg" + std::to_string(n) + ".png");
  art->x = app_.config.W / 2;
  art->y = app_.config.H / 2;
  page->alpha = 0;
  platform::Tween fade;
  fade.alpha = 255;
  fade.time = 200;
  // Held with the page, so that hiding it early also ends the fade.
  pageHeld_ += app_.rt.transitions.to(page, fade);
}

void tutorial_view::showTutorial(int k, platform::Group& parent) {
  const float W = app_.config.W, H = app_.config.H;
  auto page = newPage(parent, "tutorial-explain" + std::to_string(k), k);
  auto explain = newImage(app_, page.get(), app_.config.ImgDir + "tutorial/" + std::to_string(k) + ".png");
  explain->x = W / 2;
  explain->y = 250;
  auto button = newImage(app_, page.get(), app_.config.ImgDir + (k == 1 ? "play/story.png" : "play/mission.png"));
  button->x = W - 140;
  button->y = H - 330;
  auto finger = newImage(app_, page.get(), app_.config.ImgDir + "tutorial/finger.png");
  // Step 3 points near the bottom edge, the others at the right: with W = 640 and H = 1136 that is
  // (200, 1016) or (500, 668).
  finger->x = k == 3 ? W / 2 - 120 : W - 140;
  finger->y = k == 3 ? H - 120 : H / 2 + 100;
  // These pictures lie over the full-screen tap area; left out of hit testing, they let a tap on
  // them reach it.
  for (const auto& obj : {explain, button, finger}) obj->isHitTestable = false;
  // The finger bobs 50 up and back, again and again.
  bobFinger(finger, finger->y, true);
  dispatchEvent({kShowTutorialEvent, {{"value", "tutorial"}}});
}

// Each move's end starts the opposite one. `y` is handed on unchanged as the rest height, so the
// finger does not drift: from 668 it goes to 618, 668, 618. The weak reference keeps the callback
// from holding a removed finger.
void tutorial_view::bobFinger(const platform::ObjectPtr& finger, float y, bool up) {
  platform::Tween t;
  t.y = up ? y - 50 : y;
  t.time = 800;
  t.onComplete = [this, w = platform::WeakObject(finger), y, up](platform::DisplayObject&) {
    if (auto f = w.lock()) bobFinger(f, y, !up);
  };
  bob_ = app_.rt.transitions.to(finger, t);
}

void tutorial_view::hideTutorial(const std::function<void()>& done) {
  // Breaks the chain of moves, whose callbacks use `this`; the destructor comes through here too.
  bob_.disconnect();
  pageHeld_.clear();
  if (page_) page_->removeSelf();
  page_.reset();
  // Runs even when no page was showing, so a caller can rely on it to go on.
  if (done) done();
}

void saveNames(App& app, const json& status, std::function<void()> confirmed) {
  const std::string first = status.value("first", ""), last = status.value("last", "");
  if (!first.empty()) app.playerInfo.assign("first_name", first);
  if (!last.empty()) app.playerInfo.assign("last_name", last);
  app.playerInfo.save();
  const json& record = app.playerInfo.playerInfoData;
  const std::string message = "彼から呼ばれる名前はこれでいいですか？\n名前：" + record.value("last_name", std::string("青葉")) +
                              " " + record.value("first_name", std::string("美咲")) + "\n\n後から自由に変更できます。";
  // The names are already saved at this point, so answering "いいえ" does not bring the old ones
  // back; it only leaves `confirmed` uncalled.
  app.rt.native.showAlert("☆名前変更☆", message, {"はい", "いいえ"}, [confirmed = std::move(confirmed)](int index) {
    if (index == 1) confirmed();
  });
}

}  // namespace game
