#pragma once
// The stage list: one record per stage (the prologue first) with its unlock flag and how many
// of its short stories have been opened; kept in "story_data.txt", seeded from the shipped list.
#include <nlohmann/json.hpp>

#include "Module/object.hpp"
#include "Module/seeded_list.hpp"

namespace game {

struct App;

class story_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kGetFinishEvent = "story_model-get-finish";
  static constexpr const char* kGetListFinishEvent = "story_model-getList-finish";
  static constexpr const char* kReloadEvent = "story_model-reload";

  explicit story_model(App& app);

  json data;  // null until loaded
  std::size_t dataNum = 10;

  void init();
  void reload();
  void getList();
  // The record of a stage (list position stage + 1), or null when there is none.
  json get(const json& stageId);
  // Marks the record at a list position (from 1) open, saves, and reports it to the server.
  void update(const json& position);
  // Raises the opened short stories of a stage to at least `opened` (at most 10) and saves.
  void updateSS(const json& stageId, int opened);

 private:
  // The record at a list position, or null (and a debug line) when there is none.
  json* record(double position);
  int save();
  App& app_;
  SeededList files_;
};

}  // namespace game
