/*
 * Reads the player's stage and draws on it for the capped stage number, the interstitial and the
 * debug alert. pageAds passes the account's interval to createAds; init fills in the start time
 * only when absent and uses tuned_ to apply the test settings once per object.
 */
#include "Controller/director.hpp"

#include <algorithm>
#include <string>

#include "App.hpp"
#include "Module/fatal.hpp"

namespace game {

int director::getStage() const {
  const double stage = app_.playerInfo.num("storyPhase");
  return std::min(stage >= 1 ? static_cast<int>(stage) : 1, app_.config.max_stage);
}

void director::createAds(const json& interval) {
  if (interval.is_null()) fatal("Fatal error : not found num");
  const auto n = toNumber(interval);
  const long long every = n ? static_cast<long long>(n->get<double>()) : 0;
  const long long r = app_.rt.random.range(1, 100);
  const double after = app_.user_model.num("interstitial", 1);
  // The test for a positive interval must come before the modulo, which cannot take 0. An interval
  // of 3 passes 33 of the 100 draws.
  if (every > 0 && r % every == 0 && app_.playerInfo.num("storyPhase") > after) app_.ads.show("interstitial");
}

void director::pageAds() {
  createAds(app_.user_model.num("page_interval", 3));
}

void director::init() {
  if (!app_.playerInfo.playerInfoData.contains("beganTime")) app_.playerInfo.set("beganTime", app_.rt.now());
  if (!app_.flags.isTested || tuned_) return;
  tuned_ = true;
  app_.config.charge_helper_interval = 30;
  app_.rt.native.showAlert("Debug Mode", "Stage : " + std::to_string(static_cast<long long>(app_.playerInfo.num("storyPhase"))),
                           {"OK"});
  app_.config.story_value = app_.config.story_value_test;
}

}  // namespace game
