#pragma once
// The still list: the illustrations earned by finishing stages, kept in "still_data.txt".
#include <nlohmann/json.hpp>

#include "Module/object.hpp"
#include "Module/seeded_list.hpp"

namespace game {

struct App;

class still_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kGetFinishEvent = "still_model-get-finish";
  static constexpr const char* kGetListFinishEvent = "still_model-getList-finish";
  static constexpr const char* kReloadEvent = "still_model-reload";

  explicit still_model(App& app);

  json data;
  std::size_t dataNum = 0;

  void init();
  void getList();
  json get(const json& id);
  // The id of the first still whose `story_id` is the stage (compared as numbers); -1 if none.
  int check(const json& stage);
  void update(const json& id);
  void reload();

 private:
  SeededList files_;
};

}  // namespace game
