#pragma once
// The whole story as rows from the game server, and the lines of one reading picked out of it
// into three parallel lists (speaker names, texts, staging records).
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "Module/object.hpp"

namespace game {

struct App;

class screen_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kSetFinishEvent = "screen_model-set-finish";

  explicit screen_model(App& app) : app_(app) {}

  json name = json::array();
  json story = json::array();
  json image = json::array();  // staging records: bg, person1, person2, popup, effect, sound, bgm
  double id = 0;

  // GET "/resource/story.php" once at start (no retry; the reader fetches again if needed).
  void initialize();
  // Calls `ready` once rows have arrived, fetching them (with the request layer's retries)
  // when they have not; `gaveUp` when that fetch was abandoned.
  void ensureRows(std::function<void()> ready, std::function<void()> gaveUp);
  bool hasRows() const { return rows_.is_array(); }
  void init();
  void set(const json& stageId, const json& shortStoryId = nullptr);

  // The place of the choice point a staging record belongs to, in the reading order of the
  // whole story (1 for the first choice point), or 0 when it is none.
  static int choiceOrder(const json& record);
  // The story row a staging record came from (lines a choice put in have none).
  static std::optional<long long> rowId(const json& record);

 private:
  void adopt(const std::string& body);
  App& app_;
  json rows_;  // null until the rows arrived
  bool fetching_ = false;
  std::vector<std::pair<std::function<void()>, std::function<void()>>> waiting_;
};

}  // namespace game
