#pragma once
// The home scene, the hub between readings: a reading costs one ready candy; a mission of the
// stage covers the story button until enough charm points are collected; at stage 14 the story
// button first asks which ending the player has earned. It also shows the hero's reaction to the
// last confirmed choice, asks for a review at stage 4, and the tab bar leads to the tap game, the
// album and the shop.
#include <memory>

#include "Controller/scene_base.hpp"
#include "Model/mission_model.hpp"
#include "View/play_view.hpp"
#include "View/recover_view.hpp"
#include "View/response_view.hpp"
#include "View/tutorial_view.hpp"

namespace game {

class play : public Scene {
 public:
  explicit play(App& app);
  // Whether the candy recovery popup shows.
  bool recoverShowing() const { return recover_.showing(); }

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  void tapped(const std::string& value);
  void story();
  void missionTapped();
  void videoOffer();
  // The candy recovery popup: moves candies from the reserve to the ready ones.
  void openRecover();
  void closeRecover();
  void endingDialog();
  // Once a day, when the account answers while home shows: a candy for a share.
  void dailyShare();
  // The guidance after the prologue: four pages, then three pointer steps.
  void tutorialReady();
  void tutorialTapped(const std::string& value, int number);
  play_view view_;
  response_view response_;
  recover_view recover_;
  tutorial_view tutorial_;
  std::shared_ptr<mission_model::Instance> mission_;
};

}  // namespace game
