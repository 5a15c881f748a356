#pragma once
// The tap game: the player collects the charge icons of the field for charm points; the stock
// comes back one icon at a time while the scene shows, and the time away is paid on return.
#include <functional>
#include <memory>
#include <string>
#include <optional>

#include "Module/object.hpp"
#include "View/charge_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class charge {
 public:
  static constexpr const char* kName = "Controller.charge";
  explicit charge(App& app);

 private:
  void enter(platform::Scene& s);
  void leave();
  void collected(const Event& e);
  void tapped(const std::string& value);
  void frame(double appMs);
  void showAds();
  // The ways back to a full field and the limit raises.
  void videoQuestion();
  void candyChance();
  void watchFor(const std::string& reward);
  void rewarded();
  void shareFor(const std::string& type, std::function<void()> posted);
  void releaseLimit(double limit, const char* earnedBy);

  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  charge_view view_;
  ListenerScope listeners_;
  int frameHandle_ = 0, systemHandle_ = 0;
  int visitCollections_ = 1;  // drives the interstitial every `icon_interval` collections
  std::optional<std::int64_t> backgroundTime_;
  double lastLabelUpdate_ = 0;
  int stage_ = 1;
  std::string pendingReward_;  // what the next watched video pays: "recover" or "love_path"
};

}  // namespace game
