/*
 * Lets the player spin a prize wheel once the waiting time has passed. A tap on play leads through
 * askToPlay to a video question, then watch, the reward event, offerSpin and finally spin, which
 * starts the wheel and the next wait. The flag videoAsked_ ties a reward event to a video
 * requested here. Each visit builds its own wheel and drops it on leaving.
 */
#include "Controller/bonus.hpp"

#include <cmath>

#include "App.hpp"

namespace game {

bonus::bonus(App& app) : Scene(app, scenes::bonus) {}

void bonus::enter(Visit& v, const json&) {
  v.listen(app_.roulette_model, [this](const Event& e) {
    if (e.name == roulette_model::kGetEvent) app_.roulette_model.publish(e["data"]);
  });
  v.listen(app_.roulette, [this](const Event& e) {
    if (e.name == roulette::kTapEvent) tapped(e.text("value"));
  });
  v.listen(app_.ads, [this](const Event& e) {
    if (e.name == ads::kRewardEvent && videoAsked_) {
      // Cleared before the offer, so one requested video pays for one spin even if another reward
      // event follows.
      videoAsked_ = false;
      offerSpin();
    } else if (e.name == ads::kClosedEvent) {
      app_.ads.prepare("rewardedVideo");
      // The music the video stopped comes back; a loop still playing stays as it is.
      app_.sound.loopPlay(app_.sound.entry("charge"));
    }
  });
  // A request left open by an earlier visit is dropped here and cannot pay for a spin in this one.
  videoAsked_ = false;
  wheel_ = app_.roulette.new_();
  wheel_->show(v.view);
  // The tap game's music goes on under its roulette.
  app_.sound.changeLoop(app_.sound.entry("charge"));
}

void bonus::leave() {
  // The wheel may still be turning when the player leaves, so its sound is halted before the wheel
  // is removed.
  app_.sound.halt_roulette();
  wheel_->remove();
  wheel_.reset();
  app_.director.pageAds();
  app_.sound.changeLoop(app_.sound.entry("charge"));
}

void bonus::tapped(const std::string& value) {
  if (value == "play") return askToPlay();
  if (value == "stop") {
    wheel_->stop();
    return;
  }
  if (value == "back") app_.sceneFlow.changeScene(scenes::charge);
}

void bonus::askToPlay() {
  const auto& info = app_.playerInfo;
  const double now = static_cast<double>(app_.rt.now());
  // With a last spin at 1000 and a difference of 300, the wheel is due from 1300 on, that second
  // included.
  const double due = info.num("roulette_time") + info.num("roulette_diff", 300);
  if (due <= now) {
    // Developed mode skips the video but still waits for the due time and asks the last question.
    if (app_.flags.isDeveloped) return offerSpin();
    app_.rt.native.showAlert("【ボーナスルーレット】",
                             "有料アイテムや豪華景品を無料で手に入れることができます！\n\n"
                             "今なら短い動画を見るだけでルーレットを1回まわせます。\n\n"
                             "1日に見れる動画の回数には制限があります",
                             {"動画を見る", "見ない"}, visit()->guard([this](int button) {
                               if (button == 1) watch();
                             }));
    return;
  }
  const double left = due - now;
  // A wait of 125 seconds gives 2 minutes and 5 seconds; below 60 the minutes are left out of the
  // message.
  const long long m = static_cast<long long>(std::floor(left / 60));
  const long long s = static_cast<long long>(std::ceil(std::fmod(left, 60)));
  const std::string minutes = m == 0 ? "" : std::to_string(m) + "分";
  app_.rt.native.showAlert("", "次のルーレットは" + minutes + std::to_string(s) + "秒後に\n回すことができます。", {"OK"});
}

void bonus::watch() {
  videoAsked_ = true;
  app_.sound.stop(app_.sound.loopPlayer);
  app_.sound.loopPlayer = 0;
  app_.ads.show("rewardedVideo");
}

void bonus::offerSpin() {
  app_.rt.native.showAlert("", "ボーナスルーレットをまわす", {"PLAY"}, visit()->guard([this](int button) {
    if (button == 1) spin();
  }));
}

void bonus::spin() {
  // A wheel that refuses to start costs nothing: the time of the last spin and the reminder stay
  // untouched.
  if (!wheel_->play()) return;
  app_.sound.play(app_.sound.entry("push"));
  app_.sound.play_roulette();
  // Paid from here: leaving before the stop forfeits the spin.
  app_.playerInfo.set("roulette_time", app_.rt.now());
  const std::string& platform = app_.rt.device().platformName;
  if (platform == "Android" || platform == "iPhone OS")
    app_.notification.set("roulette", app_.playerInfo.num("roulette_diff", 300));
}

}  // namespace game
