#pragma once
// The story reader: names the heroine on the first start, reads the prologue, main readings
// from the home scene and re-readings from the album, and decides what follows each.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "Model/mission_model.hpp"
#include "Model/select_action_model.hpp"
#include "Module/object.hpp"
#include "View/screen_view.hpp"
#include "View/select_action_view.hpp"
#include "View/tutorial_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class screen {
 public:
  static constexpr const char* kName = "Controller.screen";
  explicit screen(App& app);

 private:
  void enter(platform::Scene& s, const json& params);
  void leave();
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

  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  screen_view view_;
  select_action_view choices_;
  tutorial_view naming_;
  ListenerScope listeners_;
  json params_;
  bool prologue_ = false, prologueSelected_ = false, leaving_ = false;
  int splice_ = 0;
  std::shared_ptr<mission_model::Instance> mission_;
  std::shared_ptr<select_action_model::Instance> entries_;
};

}  // namespace game
