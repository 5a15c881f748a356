#pragma once
// The bonus roulette over the tap game's snapshot: once every `roulette_diff` seconds the
// player may spin the wheel for a prize, paying with a rewarded video (in developed mode, for
// nothing). A spin counts from its start: leaving before the wheel rests forfeits it.
#include <memory>
#include <string>

#include "Controller/scene_base.hpp"
#include "Module/roulette/roulette.hpp"

namespace game {

class bonus : public Scene {
 public:
  explicit bonus(App& app);
  // The wheel of the visit, or null while the scene is not shown.
  roulette::wheel* wheel() const { return wheel_.get(); }

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  void tapped(const std::string& value);
  // "play": the question for a spin when it is due, else how long the wait still is.
  void askToPlay();
  void watch();
  // The last question before a spin, whose answer spins.
  void offerSpin();
  void spin();

  std::unique_ptr<roulette::wheel> wheel_;
  bool videoAsked_ = false;  // the next "reward" pays a spin
};

}  // namespace game
