/*
 * Animates a two-picture figure with chains of tweens and timers in which each finished step
 * starts the next. Creation requests the comments and starts the float and blink after a short
 * delay; the comment cycle starts separately. Taps and cycle ticks both pick from the model's
 * comment list and end in the same speech bubble, which replaces the one before. The steps use
 * this object and its group, so destruction cuts the connections before it removes the group.
 */
#include "View/avatar.hpp"

#include <utility>

#include "App.hpp"
#include "Module/display.hpp"

namespace game {

namespace {

constexpr double kAppearMs = 300, kFloatMs = 1000, kBlinkMs = 300, kCommentEvery = 10;
constexpr float kFloat = 5;

// The list must not be empty, or the range would run from 0 to -1; callers check first.
std::string pick(App& app, const std::vector<std::string>& texts) {
  return texts[static_cast<std::size_t>(app.rt.random.range(0, static_cast<long long>(texts.size()) - 1))];
}

}  // namespace

std::shared_ptr<platform::Group> avatar::create(platform::Group& parent, const json& stage, bool voiceOnly) {
  destroy();
  const auto given = toNumber(stage);
  // A stage that is no number, null included, falls back to the player's phase, and the result is
  // at least 1.
  const double level = std::max(1.0, given ? given->get<double>() : app_.playerInfo.num("storyPhase"));
  app_.avatar_model.get_comment(level);
  const float W = app_.config.W, H = app_.config.H;
  group_ = app_.rt.display.newGroup(&parent);
  const std::string v = std::to_string(app_.rt.random.range(1, 2));
  // The second character of the suffix sorts the pictures: '1' is the open one, the other the
  // closed one.
  for (const char* frame : {"-1.png", "-2.png"}) {
    auto picture = newImage(app_, group_.get(), app_.config.ImgDir + "avatar/" + v + frame);
    // Anchored by the bottom centre at the bottom centre of the screen.
    picture->x = W / 2;
    picture->y = H - picture->height() / 2;
    held_ += picture->addTapListener([this, voiceOnly](const platform::TapEvent&) {
      voiceOnly ? tapToVoice() : tapToComment();
      return true;
    });
    (frame[1] == '1' ? open_ : closed_) = picture;
  }
  closed_->isVisible = false;
  status_ = "alive";
  stoppedCycle_ = false;
  group_->isVisible = false;
  // Held with the taps, so leaving within the first 300 ms also cancels the start of both chains.
  held_ += app_.rt.timers.performWithDelay(kAppearMs, [this](const platform::Timers::Fired&) {
    group_->isVisible = true;
    floatStep(true);
    blink(true);
  });
  dispatchEvent({kCreateEvent, {{"level", stage}}});
  return group_;
}

// Moves the whole group between y 0 and 5, a second each way, by starting the opposite move on
// completion.
void avatar::floatStep(bool down) {
  if (!group_ || group_->removed()) return;
  platform::Tween t;
  t.y = down ? kFloat : 0;
  t.time = kFloatMs;
  t.easing = platform::easing::inOutCubic;
  t.onComplete = [this, down](platform::DisplayObject&) { floatStep(!down); };
  float_ = app_.rt.transitions.to(group_, t);
}

void avatar::blink(bool open) {
  if (!group_ || group_->removed()) return;
  open_->isVisible = open;
  closed_->isVisible = !open;
  // The open picture stays for 500 to 3000 ms in steps of 500, the closed one for 300 ms.
  const double ms = open ? 500.0 * static_cast<double>(app_.rt.random.range(1, 6)) : kBlinkMs;
  blink_ = app_.rt.timers.performWithDelay(ms, [this, open](const platform::Timers::Fired&) { blink(!open); });
}

void avatar::say(const std::string& text) {
  destroyComment();
  if (!group_) return;
  auto& display = app_.rt.display;
  const float W = app_.config.W, H = app_.config.H;
  bubble_ = display.newGroup(group_.get());
  bubble_->x = W / 2;
  bubble_->y = H / 2 - 20;
  auto picture = newImage(app_, bubble_.get(), app_.config.ImgDir + "avatar/comment.png");
  picture->x = 0;
  picture->y = 0;
  const std::string shown = text.empty() ? kNoComment : text;
  // The box's height is the text's at size 40; the text sits a quarter of it below the centre.
  auto probe = display.newText(bubble_.get(), shown, 0, 0, 40, false, W - 200);
  const float boxHeight = probe->height();
  probe->removeSelf();
  bubbleText_ = display.newText(bubble_.get(), shown, 0, 0, 30, false, W - 200, platform::Align::Center);
  bubbleText_->x = 0;
  bubbleText_->y = boxHeight / 4;
  bubbleText_->setFillColor(50, 50, 50);
  bubble_->xScale = bubble_->yScale = 0.2f;
  platform::Tween grow;
  grow.xScale = grow.yScale = 1;
  grow.time = 500;
  grow.easing = platform::easing::outBack;
  grow_ = app_.rt.transitions.to(bubble_, grow);
}

void avatar::comment() {
  commentStep();
  cycle_ = app_.rt.timers.performWithDelay(
      1000,
      [this](const platform::Timers::Fired& f) {
        // The timer ticks once a second, so ticks 10, 20 and so on make a draw.
        if (f.count % static_cast<int>(kCommentEvery) == 0) commentStep();
      },
      0);
}

void avatar::commentStep() {
  if (!group_ || group_->removed()) {
    cycle_.disconnect();
    return;
  }
  if (status_ == "dead") return destroyComment();
  // Half of the numbers from 1 to 100 are even. A losing draw leaves an earlier bubble standing.
  if (app_.rt.random.range(1, 100) % 2 == 0 && !app_.avatar_model.comment.empty())
    say(pick(app_, app_.avatar_model.comment));
}

void avatar::tapToVoice() { app_.sound.play_random(); }

void avatar::tapToComment() {
  tapToVoice();
  if (!app_.avatar_model.comment.empty()) say(pick(app_, app_.avatar_model.comment));
}

void avatar::stopComment() {
  destroyComment();
  // Ended at once, first tick or not: no bubble comes up under the panel.
  stoppedCycle_ = cycle_.connected();
  if (!stoppedCycle_) return;
  status_ = "dead";
  cycle_.disconnect();
}

void avatar::resumeComment() {
  // Takes the flag and clears it in one step, so a second resume does not restart the cycle.
  if (!std::exchange(stoppedCycle_, false) || !group_ || group_->removed()) return;
  status_ = "alive";
  comment();
}

void avatar::destroyComment() {
  if (bubble_) bubble_->removeSelf();
  bubble_.reset();
  bubbleText_.reset();
}

// Clearing the taps and the appearance timer first keeps them from starting anything on a group
// about to go.
void avatar::destroy() {
  if (!group_) return;
  held_.clear();
  float_.disconnect();
  blink_.disconnect();
  grow_.disconnect();
  cycle_.disconnect();
  destroyComment();
  group_->removeSelf();
  group_.reset();
  open_.reset();
  closed_.reset();
  status_.clear();
}

}  // namespace game
