#pragma once
// The story reader: names the heroine on the first start, reads the prologue, main readings
// from the home scene and re-readings from the album, and decides what follows each.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "Model/mission_model.hpp"
#include "Model/reading_log.hpp"
#include "Model/select_action_model.hpp"
#include "Controller/scene_base.hpp"
#include "View/backlog_view.hpp"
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
  // Reading comforts: the backlog, auto-advance and the skip of lines read before.
  void onLine(int k, const json& record, const std::string& name, const std::string& text);
  void onWritten(int k);
  bool onKey(const std::string& key);
  bool onWheel(float dy);
  void toggle(bool& mode);
  // Goes on from line `k` after `ms`, as a tap would, unless the player did meanwhile.
  void advanceLater(int k, double ms);
  // Whether a panel of its own (a choice, the naming) stands between the player and the lines.
  bool panelOpen() const { return choices_.showing() || naming_.showing(); }
  bool overlayOpen() const { return backlogView_.showing() || settingsView_.showing(); }
  void showSettings();

  screen_view view_;
  select_action_view choices_;
  tutorial_view naming_;
  backlog_view backlogView_;
  reader_settings_view settingsView_;
  // Kept for the run: the lines of this reading and the ones before it.
  backlog_model backlog_;
  read_lines_model readLines_;
  struct Comforts {
    bool autoOn = false, skipOn = false;
    std::size_t chars = 0;  // the length of the line on screen, in characters
    platform::Connection advance;
  } comforts_;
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
