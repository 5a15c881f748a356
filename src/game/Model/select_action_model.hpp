#pragma once
// Choice entries from the game server: three options per choice point, each with the branch of
// lines it splices into the reading and the grade of the hero's reaction.
#include <memory>
#include <nlohmann/json.hpp>

#include "Module/object.hpp"

namespace game {

struct App;

class select_action_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kGetEvent = "select_action_model-get";

  explicit select_action_model(App& app) : app_(app) {}

  // One fetch of the entries, made when a reading starts; events go out on the model.
  class Instance {
   public:
    // The last entry whose `id` is `number`, or null when there is none (or none arrived).
    json get(int number);
    bool arrived() const { return entries_.is_array(); }

   private:
    friend class select_action_model;
    explicit Instance(select_action_model& model) : model_(model) {}
    select_action_model& model_;
    json entries_;
  };
  std::shared_ptr<Instance> make();

  // The list with the branch's elements under `key` put in from `position` (from 1); a position
  // of 1 or less, beyond length + 1, or an empty list inserts nothing.
  static json add_data(const json& list, const json& branch, const std::string& key, long long position);

 private:
  App& app_;
};

}  // namespace game
