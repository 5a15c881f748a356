#pragma once
// The tap game: the player collects the charge icons of the field for charm points; the stock
// comes back one icon at a time while the scene shows, and the time away is paid on return. A
// rose, a share or a video fills the field at once; a share and a review raise its limit.
#include <functional>
#include <optional>
#include <string>

#include "Controller/scene_base.hpp"
#include "View/charge_view.hpp"

namespace game {

// A limit raise earned by `earnedBy` ("twitter" or "review"): its alert, the record's
// `potionLimit` raised to `limit` (never lowered) and the field set to 1.
void raiseChargeLimit(App& app, double limit, const char* earnedBy);

class charge : public Scene {
 public:
  explicit charge(App& app);

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  // Sets the reminder "charge" for when the field is full, unless that is under 3 minutes away.
  void remindWhenFull();
  static constexpr double kReminderMinSeconds = 180;
  void collected(const Event& e);
  void tapped(const std::string& value);
  // The roulette button: the screen saved for the roulette, which opens 100 ms later.
  void openRoulette();
  void frame(double appMs);
  void showAds(Visit& visit);
  // The ways back to a full field and the limit raises.
  void recoveryOffer();
  void videoQuestion();
  void reviewOffer();
  // A candy (`name` the candy, reward "love_path") or a rose ("ticket") for a video.
  void chance(const std::string& name, const char* reward);
  // The walker tapped: a rose for a video.
  void luckyChance();
  void watchFor(const std::string& reward);
  void rewarded();
  void roseForVideo();
  void shareFor(const std::string& type, std::function<void()> posted);
  void releaseLimit(double limit, const char* earnedBy);
  // Roses: the offer on the rose counter, its questions, and the consumption.
  void roseOffer();
  void consumptionQuestion();
  // No rose left: the way to the shop; `joint` joins the two sentences of its message.
  void purchaseQuestion(const std::string& joint);
  void suggestion();
  void consume();
  void sendConsumption();
  void consumed(const json& answer);
  void informed(const std::string& message);

  charge_view view_;
  int visitCollections_ = 1;  // drives the interstitial every `icon_interval` collections
  int sinceSuggestion_ = 1;   // collections since the last suggestion, across visits
  std::optional<std::int64_t> backgroundTime_;
  double lastLabelUpdate_ = 0;
  // The app clock of the walker's last showing, kept across visits: it comes once every
  // `charge_helper_interval` seconds of app time, at once on an entry after a longer absence.
  double lastHelperTime_ = 0;
  int stage_ = 1;
  // What the next watched video pays: "recover", "ticket" (a rose) or "love_path" (a candy).
  std::string pendingReward_;
  // The deal the next consumption presents: fetched when the first one of a visit is asked
  // for, then the one each success hands on; empty after a final refusal.
  struct Deal {
    std::string token;
    json count;
  } deal_;
};

}  // namespace game
