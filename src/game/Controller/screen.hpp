#pragma once
// The story reader: names the heroine on the first start, reads the prologue, main readings
// from the home scene and re-readings from the album, and decides what follows each.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "Model/mission_model.hpp"
#include "Model/select_action_model.hpp"
#include "Controller/scene_base.hpp"
#include "View/screen_view.hpp"
#include "View/select_action_view.hpp"
#include "View/tutorial_view.hpp"

namespace game {

class screen : public Scene {
 public:
  explicit screen(App& app);

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  void select(const json& stage, const json& shortStory, std::function<void()> selected);
  void onRecord();
  void onTap(const std::string& value, const json& params);
  void onChoicePoint(const json& record);
  void onChoice(const std::string& value, const json& params);
  void onNames(const json& status);
  void onEnded();
  void endLap();
  // Opens a stage reached: its chapter for the album, and at least its first short story.
  void reachStage(int stage);

  screen_view view_;
  select_action_view choices_;
  tutorial_view naming_;
  // What one visit of the reader keeps.
  struct Reading {
    json params;  // the entry parameters, or null for the first start's prologue
    bool prologue = false, prologueSelected = false, leaving = false;
    int splice = 0;  // where a confirmed choice's lines go in
  } reading_;
  std::shared_ptr<mission_model::Instance> mission_;
  std::shared_ptr<select_action_model::Instance> entries_;
};

}  // namespace game
