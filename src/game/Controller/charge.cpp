/*
 * Runs the tap game, from filling the field to paying for collected icons and refilling it. The
 * model reports its stock and new icons, the view draws them and reports back what it drew, and
 * that goes into the model's cache. A collection pays points, lowers the stock and restarts the
 * recovery timer. Videos, shares and roses take separate paths that mostly meet in a full charge
 * or a raised limit. A rose is consumed through a deal token and a journaled transaction id, so
 * that an unanswered request can be repeated.
 */
#include "Controller/charge.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "App.hpp"
#include "Controller/shop.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

// Eight native and eight icon placements, each set covering the positions of a three by three grid
// except its middle.
constexpr const char* kFieldPlacements[] = {
    "native_ads_top_left",    "native_ads_top_center",    "native_ads_top_right",
    "native_ads_center_left", "native_ads_center_right",  "native_ads_bottom_left",
    "native_ads_bottom_center", "native_ads_bottom_right", "icon_top_left",
    "icon_top_center",        "icon_top_right",           "icon_center_left",
    "icon_center_right",      "icon_bottom_left",         "icon_bottom_center",
    "icon_bottom_right",
};

// Refusals that end a deal: the server will not take it again.
constexpr const char* kNotEnough = "Fatal error item is not enough";
constexpr const char* kAlreadyPurchased = "Fatal error already purchased";
// Collections between two suggestions on an emptied field.
constexpr int kSuggestionEvery = 10;
// From the roulette button's snapshot to the roulette.
constexpr double kRouletteDelayMs = 100;

}  // namespace

void raiseChargeLimit(App& app, double limit, const char* earnedBy) {
  app.rt.native.showAlert("☆上限UP☆", app.config.charge_icon_name + "の上限が増えました", {"OK"});
  // The larger value wins: a stored limit of 30 stays 30 when a review earns 25, so share and
  // review can be earned in either order.
  app.playerInfo.set("potionLimit", storedNumber(std::max(app.playerInfo.num("potionLimit", 0), limit)));
  app.playerInfo.set(earnedBy, 1);
}

charge::charge(App& app) : Scene(app, scenes::charge), view_(app) {}

void charge::enter(Visit& v, const json&) {
  auto& model = app_.charge_model;
  // The listeners are connected before the view is created and the model started, so that events
  // raised by those steps find a receiver.
  v.listen(model, [this](const Event& e) {
    auto& m = app_.charge_model;
    const int stock = static_cast<int>(m.potionNum);
    if (e.name == charge_model::kInitFinishEvent) view_.createPotions(stock, m.data, false);
    else if (e.name == charge_model::kFullChargeFinishEvent) view_.createPotions(stock, m.data, true);
    else if (e.name == charge_model::kStartTimerListenerFinishEvent) view_.createPotion();
    if (e.name == charge_model::kFullChargeFinishEvent) visit()->after(500, [this] { informed("回復しました"); });
  });
  v.listen(app_.ads, [this](const Event& e) {
    // A reward event is ignored while nothing is pending, since it then belongs to no video asked
    // for here.
    if (e.name == ads::kRewardEvent && !pendingReward_.empty()) rewarded();
  });
  // The rose counter follows every answer of the ledger, whoever asked (the shop over the field
  // among them).
  v.listen(app_.shop_model, [this](const Event& e) {
    const json& answer = e["data"];
    if (answer.is_object() && answer.contains("my_item"))
      if (auto count = toNumber(answer["my_item"])) view_.showItem(count->get<double>());
  });
  // The view's creation events close the circle with the model: a whole field replaces the saved
  // cache, while a single new icon is added to it. Collecting an icon takes it out again by its
  // key.
  v.listen(view_, [this](const Event& e) {
    if (e.name == charge_view::kTouchEvent) collected(e);
    else if (e.name == charge_view::kTapEvent) tapped(e.text("value"));
    else if (e.name == charge_view::kCreatePotionsEvent) app_.charge_model.saveCache(e["data"]);
    else if (e.name == charge_view::kCreatePotionEvent) app_.charge_model.addCache(e["additional_data"]);
  });
  v.listen(app_.playerInfo, [this](const Event& e) {
    if (e.name == playerInfo::kReloadEvent) view_.showCharm(app_.playerInfo.num("strength"));
  });
  v.listen(app_.footer, [this](const Event& e) {
    if (e.name == footer::kTapEvent) app_.footer.go(e.text("value"), name());
  });
  v.listen(app_.helper, [this](const Event& e) {
    if (e.name == helper::kTapEvent) luckyChance();
  });
  v.onFrame([this](double appMs) { frame(appMs); });
  // The stored phase can pass the last stage, so it is capped before the advertisements, the
  // review and the shares use it.
  stage_ = std::min(static_cast<int>(app_.playerInfo.num("storyPhase")), app_.config.max_stage);
  // The review return comes before the catch-up for the time away.
  app_.review.follow(v, stage_, [this] { releaseLimit(25, "review"); });
  v.onSystem([this](platform::SystemEvent e) {
    if (e == platform::SystemEvent::Suspend) {
      // Only the moment of suspension is kept; the seconds away are worked out on resume.
      backgroundTime_ = app_.rt.now();
    } else if (e == platform::SystemEvent::Resume && backgroundTime_) {
      app_.charge_model.catchUp(static_cast<double>(app_.rt.now() - *backgroundTime_));
      // Cleared once paid, so a second resume without a suspension between them does not credit
      // the same absence again.
      backgroundTime_.reset();
    } else if (e == platform::SystemEvent::Exit) {
      remindWhenFull();
    }
  });

  // The player is back before the field is full: no reminder is needed.
  app_.notification.remove("charge");
  // Starts at 1 because collected tests the counter before raising it; the counter thus equals the
  // number of the collection being handled.
  visitCollections_ = 1;
  backgroundTime_.reset();
  // A deal is not carried from one visit to the next, so the first consumption of this visit asks
  // for a new token.
  deal_ = {};
  view_.create(v.view);
  model.init();
  model.startTimer();
  showAds(v);
  app_.sound.changeLoop(app_.sound.entry("charge"));
  app_.director.pageAds();
}

void charge::remindWhenFull() {
  const double seconds = app_.charge_model.getRecoverTime();
  // With the limit at 180 seconds, a field full in 179 sets no reminder and one full in 180 does.
  if (seconds >= kReminderMinSeconds) app_.notification.set("charge", seconds);
}

void charge::leave() {
  // Phones leave the game running in the background; the desktop reminds on exit instead.
  const std::string& platform = app_.rt.device().platformName;
  if (platform == "Android" || platform == "iPhone OS") remindWhenFull();
  app_.charge_model.stopTimer();
  view_.destroy();
  app_.sound.stop(app_.sound.loopPlayer);
}

void charge::showAds(Visit& v) {
  // Players up to and including the ads_stage see no placements. With the default of 1, stage 1
  // stays free of them and stage 2 shows them.
  if (stage_ <= app_.user_model.num("ads_stage", 1)) return;
  const float W = app_.config.W, H = app_.config.H;
  const bool header = app_.user_model.num("is_block", 0) == 0;
  if (header) v.showAd("charge_header", {{"x", 0}, {"y", 0}, {"width", W}, {"height", 100}});
  if (app_.user_model.userInfoData.value("ads_type", json("banner")) == "banner")
    v.showAd("charge_footer", {{"x", 0}, {"y", H - 218}, {"width", W}, {"height", 100}});
  else
    v.showAd("charge_icon_home", {{"x", -10}, {"y", H - 233}, {"width", W}, {"height", 135}});
  for (const char* placement : kFieldPlacements) v.showAd(placement);
}

void charge::collected(const Event& e) {
  auto& model = app_.charge_model;
  const std::string key = e.text("value");
  app_.sound.play(app_.sound.entry("potion"));
  // The key leaves the cache as well as the field, so the saved field does not keep an icon
  // already collected.
  model.removeCache(key);
  view_.collect(key, app_.playerInfo.num("tutorial") == 4);
  const json params = e["params"];
  const json id = params.is_object() ? params.value("id", json()) : json();
  // A doll gone from the catalogue since the icon was drawn pays what its cached record says.
  const json known = app_.doll_model.get(toNumber(id).value_or(0).get<int>());
  const json record = known.is_object() ? known : params;
  // The experience book of the second lap doubles every collection.
  if (record.is_object()) app_.strength.increment(numberOf(record, "point") * app_.playerInfo.num("iab_exp", 1));
  // The record's additional value decides on an extra video offer: 1 offers a candy, 2 a rose, and
  // other values or a missing record offer nothing.
  const double additional = record.is_object() ? numberOf(record, "additional") : 0;
  if (additional == 1) chance(app_.config.love_path, "love_path");
  else if (additional == 2) chance(app_.config.charge_potion_name, "ticket");
  app_.playerInfo.set("recoveryTime", app_.rt.now());
  // The stock never goes below zero, and the same clamped value is saved to the player's record.
  model.potionNum = std::max(0.0, model.potionNum - 1);
  app_.playerInfo.set("potion", storedNumber(model.potionNum));
  // The timer is needed only below the limit; a stock still at or above it after this collection
  // has nothing to recover.
  if (model.potionNum < model.potionLimit) model.startTimer();
  const double every = app_.user_model.num("icon_interval", 20);
  // With an interval of 20, the 20th and 40th collections of a visit call for an advertisement.
  // The check for a positive interval comes first because the remainder of a division by zero is
  // not a number, and zero or less turns this off.
  if (every > 0 && std::fmod(visitCollections_, every) == 0) app_.director.createAds(1);
  ++visitCollections_;
  ++sinceSuggestion_;
  // Both conditions must hold, so a count past 10 waits for the next time the field is emptied.
  // The counter begins at 1, which allows the first suggestion on the ninth collection; after a
  // suggestion it restarts from 0 and ten are needed.
  if (model.potionNum == 0 && sinceSuggestion_ >= kSuggestionEvery) {
    sinceSuggestion_ = 0;
    suggestion();
  }
  if (app_.playerInfo.num("tutorial") == 1) app_.playerInfo.set("tutorial", 2);
}

void charge::tapped(const std::string& value) {
  if (value == "consume") return roseOffer();
  if (value == "charge") return recoveryOffer();
  if (value == "video") return videoQuestion();
  if (value == "review") return reviewOffer();
  if (value == "share") {
    // With either flag set the limit rises to 30 at once and no share is asked for; otherwise it
    // rises when the post is reported.
    if (app_.flags.isRewarded || app_.flags.isDeveloped) return releaseLimit(30, "twitter");
    app_.rt.native.showAlert("☆チャージ上限UP☆", "SNSへシェアして" + app_.config.charge_icon_name + "の上限を増やしませんか？",
                             {"シェアする", "今はしない"}, visit()->guard([this](int button) {
                               if (button == 1) shareFor("charge", [this] { releaseLimit(30, "twitter"); });
                             }));
    return;
  }
  if (value == "roulette") return openRoulette();
}

void charge::openRoulette() {
  const auto file = app_.rt.files.resolve(platform::Base::Temporary, roulette::kSnapshot);
  // Without the snapshot the roulette shows over a plain screen.
  if (!file || !view_.snapshot(*file)) dprint(app_.print, "charge: no snapshot for the roulette");
  visit()->after(kRouletteDelayMs, [this] { app_.sceneFlow.changeScene(scenes::bonus); });
}

void charge::recoveryOffer() {
  const auto& flags = app_.flags;
  if (flags.isDeveloped) return app_.charge_model.fullCharge();
  const json& user = app_.user_model.userInfoData;
  if (flags.isRewarded || user.value("recover_type", json()) == "reward") return videoQuestion();
  // A share can refill the field again only after charge_diff seconds. Shared at 1000 with a
  // difference of 600, a tap at 1500 gets the video question and one at 1600 the share question.
  const double next = app_.playerInfo.num("chargeShare") + app_.playerInfo.num("charge_diff");
  if (next > static_cast<double>(app_.rt.now())) return videoQuestion();
  app_.rt.native.showAlert("☆回復☆", "SNSにシェアすると回復できます", {"シェアする", "今はしない"}, visit()->guard([this](int button) {
    if (button == 1) shareFor("recover", [this] {
      // The wait starts when the post is reported, not when the button is pressed, so a share that
      // is never reported does not use it up.
      app_.playerInfo.set("chargeShare", app_.rt.now());
      app_.charge_model.fullCharge();
    });
  }));
}

void charge::reviewOffer() {
  if (app_.flags.isRewarded || app_.flags.isDeveloped) return releaseLimit(25, "review");
  // The review field is set to 1 when the review's raise is paid, so the review is offered until
  // then and later taps open the web page.
  if (app_.playerInfo.num("review") <= 0) return app_.review.show(*visit());
  app_.rt.openURL(app_.config.urlBase + "sc.php");
}

void charge::chance(const std::string& name, const char* reward) {
  app_.rt.native.showAlert("☆" + name + "チャンス☆", "今だけ動画を見ると" + name + "が1個もらえます。", {"動画をみる", "みない"},
                           visit()->guard([this, reward](int button) {
                             if (button == 1) watchFor(reward);
                           }));
}

void charge::luckyChance() {
  app_.rt.native.showAlert("ラッキーチャンス", "動画を見てチャージ回復の" + app_.config.charge_potion_name + "を手に入れよう！",
                           {"動画を見る", "見ない"}, visit()->guard([this](int button) {
                             if (button != 1) return;
                             // The walker goes only when the video is accepted; a refusal leaves
                             // it on the field.
                             view_.removeHelper();
                             watchFor("ticket");
                           }));
}

void charge::videoQuestion() {
  app_.rt.native.showAlert("☆回復☆", "動画を見て回復しませんか？", {"見る", "今はしない"}, visit()->guard([this](int button) {
    if (button == 1) watchFor("recover");
  }));
}

void charge::watchFor(const std::string& reward) {
  // The reward is noted before the video is shown, because the ads listener drops a reward event
  // that finds this empty.
  pendingReward_ = reward;
  app_.sound.stop(app_.sound.loopPlayer);
  app_.ads.show("rewardedVideo");
}

void charge::rewarded() {
  // The pending reward is taken and cleared in one step before it is paid, so a repeated event for
  // the same video pays nothing more.
  const std::string reward = std::exchange(pendingReward_, {});
  if (reward == "recover") {
    app_.charge_model.fullCharge();
  } else if (reward == "ticket") {
    roseForVideo();
  } else if (reward == "love_path") {
    informed(app_.config.love_path + "を手に入れました。");
    app_.love_path.add_sub(1);
  }
  app_.sound.changeLoop(app_.sound.entry("charge"));
}

void charge::roseForVideo() {
  informed(app_.config.charge_potion_name + "を手に入れました。");
  app_.lib.showModal();
  // Announced already: the grant is journaled and sent again at later starts until answered.
  app_.transaction.grant(
      "rewarded_video-" + localStamp(app_.rt.now()),
      visit()->guard([this](const json& answer) {
        app_.lib.hideModal();
        // An answer other than "success" is reported as a rose already received. Both callbacks
        // hide the modal shown above, which would otherwise keep covering the screen.
        const bool granted = answer.is_object() && answer.value("result", json()) == "success";
        informed(granted ? "チャージ回復の" + app_.config.charge_potion_name + "をGETしました" : "既に取得済です");
      }),
      visit()->guard([this] { app_.lib.hideModal(); }));
}

void charge::shareFor(const std::string& type, std::function<void()> posted) {
  share::Option option = app_.share.option(type);
  // The stage is the one fixed on entry, already capped at the last stage.
  option.stage = stage_;
  // A post reported after the visit still pays.
  option.listener = [posted = std::move(posted)](const json&) { posted(); };
  visit()->after(500, [this, option] { app_.share.post(option); });
}

void charge::releaseLimit(double limit, const char* earnedBy) {
  // The record is raised first and in every case, because the model set up again below has to find
  // the new limit, and so does the next visit when this one is over.
  raiseChargeLimit(app_, limit, earnedBy);
  if (!visit()) return;  // earned after leaving: the next visit starts with the new limit
  view_.changeStatus();
  auto& model = app_.charge_model;
  model.reload();
  // The running timer is stopped before the model is set up again, and then started afresh in the
  // same order as on entry: init, then startTimer.
  model.stopTimer();
  model.init();
  model.startTimer();
}

void charge::roseOffer() {
  // The count of roses chooses the question: with at least one it asks to use it, with none it
  // leads to the shop.
  if (app_.user_model.num("item", 0) > 0) return consumptionQuestion();
  purchaseQuestion("を消費すると、");
}

void charge::consumptionQuestion() {
  const auto& c = app_.config;
  app_.rt.native.showAlert("☆チャージ回復の" + c.charge_potion_name + "☆",
                           "チャージ回復の" + c.charge_potion_name + "を消費して" + c.charge_icon_name + "を全回復しますか？（レア" +
                               c.charge_icon_name + "も1つ確定！）",
                           {"はい", "いいえ"}, visit()->guard([this](int button) {
                             if (button == 1) consume();
                           }));
}

void charge::purchaseQuestion(const std::string& joint) {
  const auto& c = app_.config;
  const std::string rose = "チャージ回復の" + c.charge_potion_name;
  app_.rt.native.showAlert("☆" + rose + "☆", rose + "はありません。" + rose + joint + c.charge_icon_name + "が全回復します",
                           {"購入する", "キャンセル"}, visit()->guard([this](int button) {
                             if (button == 1) openShop(app_);
                           }));
}

void charge::suggestion() {
  const auto& c = app_.config;
  const std::string rose = "チャージ回復の" + c.charge_potion_name;
  app_.rt.native.showAlert("待ち時間におすすめ", rose + "を使うとすぐに" + c.charge_icon_name + "が集まります！",
                           {rose + "使用", "ひまつぶし", "今はしない"}, visit()->guard([this](int button) {
                             if (button == 1) {
                               // The follow-up question waits half a second after this alert and
                               // reads the rose count again at that time.
                               visit()->after(500, [this] {
                                 if (app_.user_model.num("item", 0) > 0) consumptionQuestion();
                                 else purchaseQuestion("を使うと");
                               });
                             } else if (button == 2) {
                               if (app_.flags.isDeveloped) app_.ads.show("interstitial");
                               else app_.rt.openURL(app_.config.urlBase + "store.php");
                             }
                           }));
}

void charge::consume() {
  // The count may have changed since the question.
  if (!(app_.user_model.num("item", 0) > 0))
    return informed("チャージ回復の" + app_.config.charge_potion_name + "が足りません");
  app_.lib.showModal();
  // A token still held, either handed on by the last success or left from an attempt without a
  // final answer, is used directly instead of asking for a new deal.
  if (!deal_.token.empty()) return sendConsumption();
  app_.shop_model.consumeInit(
      visit()->guard([this](const json& answer) {
        const json token = answer.is_object() ? answer.value("deal_token", json()) : json();
        if (!token.is_string() || token.get<std::string>().empty()) {
          dprint(app_.print, "charge: no deal to consume a rose with");
          app_.lib.hideModal();
          return;
        }
        // The count stays with the deal after a success, which replaces only the token.
        deal_ = {token.get<std::string>(), answer.value("consume_count", json())};
        sendConsumption();
      }),
      visit()->guard([this] { app_.lib.hideModal(); }));
}

void charge::sendConsumption() {
  auto& ledger = app_.transaction;
  // A deal tried before keeps its transaction id, so the server takes a retry as the same one.
  std::string id = ledger.journaled(deal_.token).value_or("");
  if (id.empty()) {
    id = ledger.new_(deal_.count);
    // The id is saved under the token before the request goes out. If the answer is lost, the next
    // try finds it in the journal and sends the same id.
    ledger.save(id, deal_.token);
  }
  app_.shop_model.consumeUnmanaged(-1, id, deal_.token, visit()->guard([this](const json& answer) { consumed(answer); }),
                                   visit()->guard([this] { app_.lib.hideModal(); }));
}

void charge::consumed(const json& answer) {
  // An answer that is not an object is treated as an empty one: it counts neither as a success nor
  // as a final refusal, so the deal and its journal entry stay for another try.
  const json reply = answer.is_object() ? answer : json::object();
  const json reason = reply.value("reason", json());
  app_.analytics.logEvent("consumeUnmanaged",
                          {{"result", reply.value("result", json())}, {"reason", reason.is_null() ? json("") : reason}});
  app_.lib.hideModal();
  const std::string& rose = app_.config.charge_potion_name;
  if (reply.value("result", json()) == "success") {
    const json& record = app_.playerInfo.playerInfoData;
    app_.analytics.logEvent("item-concume",
                            {{"level", record.value("level", json())}, {"stage", record.value("storyPhase", json())}});
    informed("チャージ回復の" + rose + "を使いました");
    // The journal entry is removed while deal_ still holds the token it was saved under; the next
    // line but one overwrites that token.
    app_.transaction.destroy(deal_.token);
    const json next = reply.value("next_deal_token", json());
    // Without a next token the field becomes empty, which makes the next consumption start with
    // consumeInit again.
    deal_.token = next.is_string() ? next.get<std::string>() : "";
    app_.charge_model.fullCharge();
    return;
  }
  if (reason != kNotEnough && reason != kAlreadyPurchased) return;  // the journal is settled at a later start
  informed(reason == kNotEnough ? "チャージ回復の" + rose + "が足りません" : "チャージ回復の" + rose + "消費に失敗しました");
  // A final refusal: the server will never settle this deal, so its journal goes and the next
  // consumption asks for a new deal.
  app_.transaction.destroy(deal_.token);
  deal_ = {};
}

void charge::informed(const std::string& message) { app_.rt.native.showAlert("", message, {"OK"}); }

void charge::frame(double appMs) {
  const double t = std::floor(appMs);
  // The interval is in seconds and the app clock in milliseconds, so an interval of 60 means more
  // than 60000 between two showings. Developed mode shows no walker and leaves the time unchanged.
  if (t - lastHelperTime_ > app_.config.charge_helper_interval * 1000.0 && !app_.flags.isDeveloped) {
    lastHelperTime_ = t;
    view_.showHelper();
  }
  // The label is renewed at most about once a second, however often frames come.
  if (t - lastLabelUpdate_ <= 1000) return;
  lastLabelUpdate_ = t;
  const auto& info = app_.playerInfo;
  // The same sum decides in the roulette scene whether a spin is due. With a last spin at 1000, a
  // difference of 300 and the time at 1250, 50 seconds remain; at 1300 the label turns to "OK".
  const double remaining =
      info.num("roulette_time") + info.num("roulette_diff", 300) - static_cast<double>(app_.rt.now());
  view_.setRouletteLabel(remaining > 0 ? changeSeconds(static_cast<long long>(remaining)) : "OK");
}

}  // namespace game
