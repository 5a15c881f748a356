/*
 * Fetches stage-ranged texts, keeps the decoded list in memory and the raw body in a temporary
 * file, and picks the texts for one stage from the list in memory.
 */
#include "Model/avatar_model.hpp"

#include "App.hpp"

namespace game {

void avatar_model::init() {
  platform::HttpRequest req;
  req.url = app_.config.urlBase + "/resource/avatar.php";
  app_.rt.http().send(std::move(req), [this](const platform::HttpResponse& r) {
    if (!r.isError && r.status == 200) adopt(r.body);
  });
}

void avatar_model::adopt(const std::string& body) {
  const json rows = decodeOutside(body);
  if (!rows.is_array()) {
    dprint(app_.print, "avatar_model: the comments are not a list");
    return;
  }
  rows_ = rows;
  app_.lib.writeText("avatar_comment_data.json", body, platform::Base::Temporary);
}

void avatar_model::get_comment(double stage) {
  comment.clear();
  for (const json& row : rows_) {
    if (!row.is_array() || row.size() < 3 || !row[2].is_string()) continue;
    const auto first = toNumber(row[0]), end = toNumber(row[1]);
    // The end stage is excluded: a row from 10 to 20 matches 19 but not 20, so the next row can
    // start at 20.
    if (first && end && stage >= first->get<double>() && stage < end->get<double>())
      comment.push_back(row[2].get<std::string>());
  }
}

}  // namespace game
