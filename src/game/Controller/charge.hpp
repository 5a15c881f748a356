#pragma once
// The tap game: the player collects the charge icons of the field for charm points; the stock
// comes back one icon at a time while the scene shows, and the time away is paid on return.
#include <functional>
#include <optional>
#include <string>

#include "Controller/scene_base.hpp"
#include "View/charge_view.hpp"

namespace game {

class charge : public Scene {
 public:
  explicit charge(App& app);

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  void collected(const Event& e);
  void tapped(const std::string& value);
  void frame(double appMs);
  void showAds(Visit& visit);
  // The ways back to a full field and the limit raises.
  void videoQuestion();
  void candyChance();
  void watchFor(const std::string& reward);
  void rewarded();
  void shareFor(const std::string& type, std::function<void()> posted);
  void releaseLimit(double limit, const char* earnedBy);

  charge_view view_;
  int visitCollections_ = 1;  // drives the interstitial every `icon_interval` collections
  std::optional<std::int64_t> backgroundTime_;
  double lastLabelUpdate_ = 0;
  int stage_ = 1;
  std::string pendingReward_;  // what the next watched video pays: "recover" or "love_path"
};

}  // namespace game
