#include "Controller/charge.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "App.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

constexpr const char* kFieldPlacements[] = {
    "native_ads_top_left",    "native_ads_top_center",    "native_ads_top_right",
    "native_ads_center_left", "native_ads_center_right",  "native_ads_bottom_left",
    "native_ads_bottom_center", "native_ads_bottom_right", "icon_top_left",
    "icon_top_center",        "icon_top_right",           "icon_center_left",
    "icon_center_right",      "icon_bottom_left",         "icon_bottom_center",
    "icon_bottom_right",
};


}  // namespace

charge::charge(App& app) : Scene(app, scenes::charge), view_(app) {}

void charge::enter(Visit& v, const json&) {
  auto& model = app_.charge_model;
  v.listen(model, [this](const Event& e) {
    auto& m = app_.charge_model;
    const int stock = static_cast<int>(m.potionNum);
    if (e.name == charge_model::kInitFinishEvent) view_.createPotions(stock, m.data, false);
    else if (e.name == charge_model::kFullChargeFinishEvent) view_.createPotions(stock, m.data, true);
    else if (e.name == charge_model::kStartTimerListenerFinishEvent) view_.createPotion();
    if (e.name == charge_model::kFullChargeFinishEvent)
      visit()->after(500, [this] { app_.rt.native.showAlert("", "回復しました", {"OK"}); });
  });
  v.listen(app_.ads, [this](const Event& e) {
    if (e.name == ads::kRewardEvent && !pendingReward_.empty()) rewarded();
  });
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
  v.onFrame([this](double appMs) { frame(appMs); });
  v.onSystem([this](platform::SystemEvent e) {
    if (e == platform::SystemEvent::Suspend) {
      backgroundTime_ = app_.rt.now();
    } else if (e == platform::SystemEvent::Resume && backgroundTime_) {
      app_.charge_model.catchUp(static_cast<double>(app_.rt.now() - *backgroundTime_));
      backgroundTime_.reset();
    }
  });

  visitCollections_ = 1;
  backgroundTime_.reset();
  view_.create(v.view);
  model.init();
  model.startTimer();
  stage_ = std::min(static_cast<int>(app_.playerInfo.num("storyPhase")), app_.config.max_stage);
  showAds(v);
  app_.sound.changeLoop(app_.sound.entry("charge"));
  app_.director.pageAds();
}

void charge::leave() {
  app_.charge_model.stopTimer();
  view_.destroy();
  app_.sound.stop(app_.sound.loopPlayer);
}

void charge::showAds(Visit& v) {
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
  model.removeCache(key);
  view_.collect(key, app_.playerInfo.num("tutorial") == 4);
  const json params = e["params"];
  const json id = params.is_object() ? params.value("id", json()) : json();
  // A doll gone from the catalogue since the icon was drawn pays what its cached record says.
  const json known = app_.doll_model.get(toNumber(id).value_or(0).get<int>());
  const json record = known.is_object() ? known : params;
  // The experience book of the second lap doubles every collection.
  if (record.is_object()) app_.strength.increment(numberOf(record, "point") * app_.playerInfo.num("iab_exp", 1));
  // A doll that brings a candy chance; the rose chance waits for the item ledger.
  if (record.is_object() && toNumber(record.value("additional", json())).value_or(0) == 1) candyChance();
  app_.playerInfo.set("recoveryTime", app_.rt.now());
  model.potionNum = std::max(0.0, model.potionNum - 1);
  app_.playerInfo.set("potion", storedNumber(model.potionNum));
  if (model.potionNum < model.potionLimit) model.startTimer();
  const double every = app_.user_model.num("icon_interval", 20);
  if (every > 0 && std::fmod(visitCollections_, every) == 0) app_.director.createAds(1);
  ++visitCollections_;
  if (app_.playerInfo.num("tutorial") == 1) app_.playerInfo.set("tutorial", 2);
}

void charge::tapped(const std::string& value) {
  const auto& flags = app_.flags;
  if (value == "video") return videoQuestion();
  if (value == "charge") {
    if (flags.isDeveloped) return app_.charge_model.fullCharge();
    const json& user = app_.user_model.userInfoData;
    if (flags.isRewarded || user.value("recover_type", json()) == "reward") return videoQuestion();
    const double next = app_.playerInfo.num("chargeShare") + app_.playerInfo.num("charge_diff");
    if (next > static_cast<double>(app_.rt.now())) return videoQuestion();
    app_.rt.native.showAlert("☆回復☆", "SNSにシェアすると回復できます", {"シェアする", "今はしない"}, visit()->guard([this](int button) {
      if (button == 1) shareFor("recover", [this] {
        app_.playerInfo.set("chargeShare", app_.rt.now());
        app_.charge_model.fullCharge();
      });
    }));
    return;
  }
  if (value == "share") {
    if (flags.isRewarded || flags.isDeveloped) return releaseLimit(30, "twitter");
    app_.rt.native.showAlert("☆チャージ上限UP☆", "SNSへシェアして" + app_.config.charge_icon_name + "の上限を増やしませんか？",
                             {"シェアする", "今はしない"}, visit()->guard([this](int button) {
                               if (button == 1) shareFor("charge", [this] { releaseLimit(30, "twitter"); });
                             }));
    return;
  }
  if (value == "review" && (flags.isRewarded || flags.isDeveloped)) return releaseLimit(25, "review");
  // The review, rose and roulette offers open flows of their own.
  dprint(app_.print, "charge: no offer behind", value);
}

void charge::candyChance() {
  const std::string& candy = app_.config.love_path;
  app_.rt.native.showAlert("☆" + candy + "チャンス☆", "今だけ動画を見ると" + candy + "が1個もらえます。", {"動画をみる", "みない"},
                           [this](int button) {
                             if (button == 1) watchFor("love_path");
                           });
}

void charge::videoQuestion() {
  app_.rt.native.showAlert("☆回復☆", "動画を見て回復しませんか？", {"見る", "今はしない"}, [this](int button) {
    if (button == 1) watchFor("recover");
  });
}

void charge::watchFor(const std::string& reward) {
  pendingReward_ = reward;
  app_.sound.stop(app_.sound.loopPlayer);
  app_.ads.show("rewardedVideo");
}

void charge::rewarded() {
  const std::string reward = std::exchange(pendingReward_, {});
  if (reward == "recover") {
    app_.charge_model.fullCharge();
  } else if (reward == "love_path") {
    app_.rt.native.showAlert("", app_.config.love_path + "を手に入れました。", {"OK"});
    app_.love_path.add_sub(1);
  }
  app_.sound.changeLoop(app_.sound.entry("charge"));
}

void charge::shareFor(const std::string& type, std::function<void()> posted) {
  share::Option option = app_.share.option(type);
  option.stage = stage_;
  // A post reported after the visit still pays.
  option.listener = [posted = std::move(posted)](const json&) { posted(); };
  visit()->after(500, [this, option] { app_.share.post(option); });
}

void charge::releaseLimit(double limit, const char* earnedBy) {
  app_.rt.native.showAlert("☆上限UP☆", app_.config.charge_icon_name + "の上限が増えました", {"OK"});
  app_.playerInfo.set("potionLimit", limit);
  app_.playerInfo.set(earnedBy, 1);
  if (!visit()) return;  // earned after leaving: the next visit starts with the new limit
  view_.changeStatus();
  auto& model = app_.charge_model;
  model.reload();
  model.stopTimer();
  model.init();
  model.startTimer();
}

void charge::frame(double appMs) {
  const double t = std::floor(appMs);
  if (t - lastLabelUpdate_ <= 1000) return;
  lastLabelUpdate_ = t;
  const auto& info = app_.playerInfo;
  const double remaining =
      info.num("roulette_time") + info.num("roulette_diff", 300) - static_cast<double>(app_.rt.now());
  view_.setRouletteLabel(remaining > 0 ? changeSeconds(static_cast<long long>(remaining)) : "OK");
}

}  // namespace game
