#pragma once
// Missions that stop the story at given stages until enough charm points are owned.
#include <memory>
#include <nlohmann/json.hpp>

#include "Module/object.hpp"

namespace game {

struct App;

class mission_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kClearEvent = "mission_model-clear";
  static constexpr const char* kGetDiffEvent = "mission_model-get_diff";
  static constexpr const char* kGetMissionEvent = "mission_model-get_mission";

  explicit mission_model(App& app) : app_(app) {}

  // The mission the player is on when the instance is made.
  class Instance {
   public:
    int id = 1;
    std::string type = "charm_point";
    bool is_cleared = false;
    json record = json::object();
    // A copy of the mission when it applies to the current stage, else null.
    json get_mission();
    // The charm points still missing to clear the mission (0 or below: it can be cleared).
    double get_diff();
    // The mission counter moves on; the new mission number.
    int clear();

   private:
    friend class mission_model;
    explicit Instance(mission_model& model) : model_(model) {}
    mission_model& model_;
  };
  std::shared_ptr<Instance> make();

 private:
  App& app_;
};

}  // namespace game
