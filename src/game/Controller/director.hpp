#pragma once
// The stage controller: the current stage, the interstitial chance scenes ask for on entry,
// the first-start time, and the test tuning when the account is a test account.
#include "Module/object.hpp"

namespace game {

struct App;

class director : public EventObject {
 public:
  explicit director(App& app) : app_(app) {}

  // The stage, at most the last one.
  int getStage() const;
  // Shows the interstitial when a draw from 1 to 100 is a multiple of `interval` and the stage is
  // past the account's `interstitial` stage. A missing interval is a programming error.
  void createAds(const json& interval);
  // The chance a scene asks for on entry: the account's `page_interval` (3 when unset).
  void pageAds();
  // At each account answer: the first-start time, and in test mode the test tuning with its
  // "Debug Mode" alert, once a run (a returning player's two answers show it once).
  void init();

 private:
  App& app_;
  bool tuned_ = false;
};

}  // namespace game
