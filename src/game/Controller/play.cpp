/*
 * Runs the home screen. enter subscribes through the visit to the view, the footer, the dialogs,
 * the account and the ads, builds the screen and then decides from the stored player values which
 * ads, reactions and offers are due; leave takes the views down and drops the mission. Taps arrive
 * as text, and tapped sends them on to the story, mission, video, menu, recover or shop paths. The
 * stored `tutorial` step and `storyPhase` are read in several methods, so a change to their
 * meaning reaches beyond one of them.
 */
#include "Controller/play.hpp"

#include <cmath>
#include <string>

#include "App.hpp"
#include "Controller/charge.hpp"
#include "Controller/shop.hpp"

namespace game {

namespace {

// The fraction is cut off: a gap of 120.7 reads 120. Zero or less counts as reached.
std::string gapNote(double gap) {
  return gap > 0 ? "（あと" + std::to_string(static_cast<long long>(gap)) + "）" : "（達成！）";
}

}  // namespace

play::play(App& app) : Scene(app, scenes::play), view_(app), response_(app), recover_(app), tutorial_(app) {}

void play::leave() {
  response_.hide(false);
  recover_.hide(false);
  tutorial_.hideTutorial();
  view_.destroy();
  mission_.reset();
}

void play::enter(Visit& v, const json& params) {
  const std::string previous = app_.sceneFlow.previousSceneName();
  // The listeners come before tutorial_.init() below, so an init-finish event sent during that
  // call is not missed.
  v.listen(view_, [this](const Event& e) {
    if (e.name == play_view::kTapEvent) tapped(e.text("value"));
  });
  v.listen(app_.footer, [this](const Event& e) {
    if (e.name == footer::kTapEvent) app_.footer.go(e.text("value"), name());
  });
  v.listen(response_, [this](const Event& e) {
    if (e.name == response_view::kTapEvent) response_.hide();
  });
  v.listen(recover_, [this](const Event& e) {
    if (e.name != recover_view::kTapEvent) return;
    if (e.text("value") == "close") return closeRecover();
    app_.love_path.charge(e["params"]);
    app_.rt.native.showAlert("", "キャンディが回復しました", {"OK"}, visit()->guard([this](int) { closeRecover(); }));
  });
  v.listen(tutorial_, [this](const Event& e) {
    if (e.name == tutorial_view::kInitFinishEvent) tutorialReady();
    if (e.name == tutorial_view::kTapFinishEvent) tutorialTapped(e.text("value"), toNumber(e["params"]).value_or(0).get<int>());
  });
  v.listen(app_.user_model, [this](const Event& e) {
    if (e.name == user_model::kInitListenerEvent) dailyShare();
  });
  v.listen(app_.ads, [this](const Event& e) {
    // videoOffer stops the home music before the video, so the reward also starts it again.
    if (e.name == ads::kRewardEvent) {
      app_.rt.native.showAlert("☆動画視聴完了☆", app_.config.love_path + "を取得しました。", {"OK"});
      app_.love_path.add_sub(1);
      app_.sound.changeLoop(app_.sound.entry("home"));
    }
  });

  // The day's candies also come to a player who kept the game open past midnight.
  app_.love_path.check(app_.rt.now());
  v.onSystem([this](platform::SystemEvent e) {
    if (e == platform::SystemEvent::Resume) app_.love_path.check(app_.rt.now());
  });
  mission_ = app_.mission_model.make();
  app_.avatar_model.init();
  view_.create(v.view);
  tutorial_.init();
  // The dolls' draw weights follow the player's bonuses as they are now.
  app_.doll_model.init();
  if (!mission_->get_mission().is_null()) view_.update_mission(1);
  const int limit = app_.config.storyLimit(app_.playerInfo.num("storyPhase"));
  app_.strength.limit = limit;
  app_.playerInfo.set("strength_limit", limit);

  const json& user = app_.user_model.userInfoData;
  // Ads need a stage past ads_stage, so with the default 1 they begin at stage 2, and a finished
  // guidance, which is step 8.
  const double adsStage = app_.user_model.num("ads_stage", 1);
  if (app_.playerInfo.num("storyPhase") > adsStage && app_.playerInfo.num("tutorial") >= 8) {
    const float W = app_.config.W, H = app_.config.H;
    if (user.value("ads_type", json("banner")) == "banner")
      v.showAd("footer", {{"x", 0}, {"y", H - 218}, {"width", W}, {"height", 100}, {"service", "nend"}});
    else
      v.showAd("icon_home", {{"x", -10}, {"y", H - 238}, {"width", W}, {"height", 135}, {"service", "nend"}});
  }
  // Not on the way back from the screen scene, nor when the caller passed params, such as the
  // mission flag tested below.
  if (previous != scenes::screen && !params.is_object())
    app_.director.pageAds();
  if (params.is_object() && params.value("mission", false)) {
    v.after(500, [this] {
      const auto& c = app_.config;
      app_.rt.native.showAlert("☆" + c.mission_name + "発動☆",
                               "チャージで" + c.charm_name + "を獲得して" + c.mission_name + "をクリアしよう", {"OK"});
    });
  }
  // The reaction to the last confirmed choice shows once, and adds its intimacy; a grade outside
  // 1–3 counts as no grade at all.
  const auto& values = app_.config.response_value;
  // The whole-number test keeps the cast and the index exact: grade 2 reads response_value[1],
  // while 1.5 is ignored.
  if (const double g = app_.playerInfo.num("response"); g >= 1 && g <= static_cast<double>(values.size()) && g == std::floor(g)) {
    v.after(500, [this, g = static_cast<int>(g)] {
      response_.show(visit()->view, g);
      auto& info = app_.playerInfo;
      const int gain = app_.config.response_value[static_cast<std::size_t>(g) - 1];
      info.assign("love_point", static_cast<int>(info.num("love_point")) + gain);
      // The grade is erased in the same step that adds its gain, so the next entry does not add it
      // a second time.
      info.erase("response");
      info.save();
    });
  }
  // The review prompt at stage 4, until it has been answered; a review from here raises the tap
  // game's limit for its next visit.
  const double stage = app_.playerInfo.num("storyPhase"), review = app_.playerInfo.num("review");
  app_.review.follow(v, stage, [this] { raiseChargeLimit(app_, 25, "review"); });
  // At stage 4 a stored 0 prompts, while 1, 4 and -4 do not: 1 is ruled out by itself, the others
  // because their size is not below the stage.
  if (review != 1 && std::abs(review) < stage && stage == 4) v.after(500, [this] { app_.review.show(*visit()); });
  app_.sound.changeLoop(app_.sound.entry("home"));
  // The daily share offer, once the account is known and the guidance is over; an account answer
  // arriving while home shows asks again (the offer comes once a day either way).
  if (!app_.user_model.userInfoData.empty() && app_.playerInfo.num("tutorial") >= 8) dailyShare();
}

// Steps 1 to 4 show the filter pages and 5 to 7 the explain pages 1 to 3, so step 6 opens page 2.
// Outside that range no guidance is due, and the avatar comments instead.
void play::tutorialReady() {
  const double step = app_.playerInfo.num("tutorial");
  if (step < 1 || step >= 8) return app_.avatar.comment();
  app_.sound.changeLoop(app_.sound.entry("home"));
  visit()->after(500, [this, step] {
    if (step <= 4) tutorial_.show_filter_tutorial(static_cast<int>(step), visit()->view);
    else tutorial_.showTutorial(static_cast<int>(step) - 4, visit()->view);
  });
}

void play::tutorialTapped(const std::string& value, int number) {
  // The longer prefix is tested first, because "tutorial-explain" also starts with "tutorial".
  if (value.starts_with("tutorial-explain")) {
    // Stores the step of the page to come, so a guidance broken off resumes there: page 2 gives 7,
    // which is page 3, and page 3 gives 8, the end.
    app_.playerInfo.set("tutorial", number + 5);
    if (number < 3) return tutorial_.showTutorial(number + 1, visit()->view);
    tutorial_.hideTutorial();
    app_.avatar.comment();
  } else if (value.starts_with("tutorial")) {
    app_.playerInfo.set("tutorial", number + 1);
    if (number < 4) tutorial_.show_filter_tutorial(number + 1, visit()->view);
    else tutorial_.showTutorial(1, visit()->view);
  }
}

void play::tapped(const std::string& value) {
  if (value == "story") story();
  else if (value == "mission") missionTapped();
  else if (value == "video") videoOffer();
  else if (value == "menu") app_.sceneFlow.openOverlay(scenes::profile, {0, {{"current", name()}}});
  else if (value == "recover") openRecover();
  else if (value == "purchase") openShop(app_);
}

// The home ads are hidden before the dialog's own ad is shown; closeRecover removes that ad and
// then brings the others back.
void play::openRecover() {
  recover_.show(visit()->view);
  app_.ads.hide();
  app_.ads.show("recover_interstitial", {{"x", 20}, {"y", 600}, {"width", 600}, {"height", 500}, {"service", "nend"}});
}

void play::closeRecover() {
  recover_.hide();
  app_.ads.remove("recover_interstitial");
  app_.ads.display();
}

void play::story() {
  // The check comes before the ticket count is read, so that candies due today are counted before
  // the video offer is considered.
  app_.love_path.check(app_.rt.now());
  if (app_.playerInfo.num("ticket") <= 0) return videoOffer();
  // Once either ending was chosen, a later lap reads on.
  const bool chosen = app_.playerInfo.num("happy_end") != 0 || app_.playerInfo.num("super_happy_end") != 0;
  if (app_.playerInfo.num("storyPhase") == 14 && !chosen) return endingDialog();
  // Consumed only after both early returns: the video offer and the ending dialog cost nothing.
  app_.love_path.consume();
  app_.sceneFlow.changeScene(scenes::screen,
                             {0, {{"play", true}, {"id", app_.playerInfo.num("storyPhase")}, {"epilogue", false}}});
}

void play::missionTapped() {
  const auto& c = app_.config;
  const double diff = mission_->get_diff();
  const std::string title = "☆" + c.mission_name + "☆";
  if (diff > 0) {
    const std::string message = "チャージで" + c.charm_name + "を獲得しないと先に進めません。\n現在の" + c.charm_name + "：" +
                                std::to_string(static_cast<long long>(app_.playerInfo.num("strength"))) + "\nクリアに必要な" +
                                c.charm_name + "：あと" + std::to_string(static_cast<long long>(diff));
    // Buttons count from 1 in the order of the labels, so closing gives 3 and falls through both
    // tests.
    app_.rt.native.showAlert(title, message, {"チャージ", "アイテムでクリア", "閉じる"}, visit()->guard([this](int button) {
      if (button == 1) app_.sceneFlow.changeScene(scenes::charge);
      else if (button == 2) openShop(app_);
    }));
    return;
  }
  app_.rt.native.showAlert(title, c.mission_name + "クリア", {"OK"}, visit()->guard([this](int) {
    mission_->clear();
    view_.update_mission(0);
  }));
}

void play::videoOffer() {
  const std::string& candy = app_.config.love_path;
  app_.rt.native.showAlert("☆" + candy + "☆", candy + "は動画を見ると1個取得することができます。今すぐ動画を見ますか？",
                           {"はい", "いいえ"}, visit()->guard([this](int button) {
                             if (button != 1) return;
                             visit()->after(500, [this] {
                               app_.sound.stop(app_.sound.loopPlayer);
                               app_.ads.show("rewardedVideo");
                             });
                           }));
}

void play::endingDialog() {
  const auto& c = app_.config;
  // The charm gap closes both endings, the love gap only the super one. With max_charm 500 and
  // strength 450 the gap is 50 and the alert offers OK alone.
  const double charmGap = c.max_charm - app_.playerInfo.num("strength");
  const double loveGap = c.max_love_point - app_.playerInfo.num("love_point");
  const std::string charm = std::to_string(c.max_charm), love = std::to_string(c.max_love_point);
  const std::string message = "SUPER HAPPY ENDに進むには\n\n魅力pt:" + charm + gapNote(charmGap) + "\n親密度:" + love +
                              gapNote(loveGap) + "\n\n必要です。\n\nHAPPY ENDに進むには\n\n魅力pt:" + charm +
                              gapNote(charmGap) + "\n\n必要です。";
  const std::string title = "☆恋の分かれ道☆";
  // Choosing an ending only records it: the next story tap finds it chosen and goes on past the
  // dialog.
  auto happy = [this] {
    app_.playerInfo.assign("storyPhase", 14);
    app_.playerInfo.assign("happy_end", 1);
  };
  if (charmGap > 0) {
    app_.rt.native.showAlert(title, message, {"OK"});
  } else if (loveGap > 0) {
    app_.rt.native.showAlert(title, message, {"HAPPY ENDへ", "キャンセル"}, [this, happy](int button) {
      if (button != 1) return;
      happy();
      app_.playerInfo.save();
    });
  } else {
    app_.rt.native.showAlert(title, message, {"SUPPER HAPPY ENDへ", "HAPPY ENDへ", "キャンセル"}, [this, happy](int button) {
      if (button == 1) {
        app_.playerInfo.assign("storyPhase", 15);
        app_.playerInfo.assign("super_happy_end", 1);
      } else if (button == 2) {
        happy();
      }
      app_.playerInfo.save();
    });
  }
}

void play::dailyShare() {
  const int today = localDateNumber(app_.rt.now());
  const json incentive = app_.user_model.userInfoData.value("is_incentive", json());
  // No offer when is_incentive is missing, null, false or 0, or when login_time already holds
  // today's number.
  if (incentive.is_null() || incentive == false || incentive == 0 || app_.playerInfo.num("login_time") >= today) return;
  // Stored before the alert, so a refusal uses up the day's offer as well.
  app_.playerInfo.set("login_time", today);
  if (app_.flags.isRewarded || app_.flags.isDeveloped) return;
  const std::string& candy = app_.config.love_path;
  app_.rt.native.showAlert("☆1日1回特別チャンス☆", "1日1回本アカツイートで" + candy + "を1個GETできます",
                           {"シェアする", "地道にやります"}, visit()->guard([this](int button) {
                             if (button != 1) return;
                             share::Option option = app_.share.option("login");
                             // The candy is added by this listener, not by the button: choosing to
                             // share earns nothing until the share reports back.
                             option.listener = [this](const json&) {
                               app_.rt.native.showAlert("☆シェア完了☆", app_.config.love_path + "を取得しました。", {"OK"});
                               app_.love_path.add_sub(1);
                             };
                             // `option` is captured by copy because the local is gone when the
                             // delay ends.
                             visit()->after(500, [this, option] { app_.share.post(option); });
                           }));
}

}  // namespace game
