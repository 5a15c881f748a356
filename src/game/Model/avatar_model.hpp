#pragma once
// The avatar's comments: rows (first stage, end stage, text) from the server, and the texts of
// the rows for a stage.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Module/object.hpp"

namespace game {

struct App;

class avatar_model : public EventObject {
 public:
  explicit avatar_model(App& app) : app_(app) {}
  // Fetches the rows; a failed fetch keeps those of the last one that worked.
  void init();
  // `comment` becomes the texts of the rows for the stage, in row order.
  void get_comment(double stage);
  std::vector<std::string> comment;

 private:
  void adopt(const std::string& body);
  App& app_;
  json rows_ = json::array();
};

}  // namespace game
