/*
 * Fills the per-stage tables and looks values up in them. `make` builds a complete config, and the
 * lookups share `stageRow`, which turns a stage counted from 1 into a row index and holds it
 * within the table.
 */
#include "game_config.hpp"

#include <cmath>

namespace game {

// With 16 rows, stage 1 gives row 0, 2.9 gives 1, and 16 or 40 gives 15; anything below 1,
// infinite or not a number gives 0. The range is checked as a double because converting an
// oversized one to an integer is undefined.
std::size_t stageRow(double stage, std::size_t rows) {
  if (rows == 0) return 0;
  if (!std::isfinite(stage) || stage < 1) return 0;
  const double whole = std::floor(stage);
  if (whole >= static_cast<double>(rows)) return rows - 1;
  return static_cast<std::size_t>(whole) - 1;
}

int GameConfig::storyLimit(double stage) const {
  if (story_value.empty()) return 0;
  const auto& row = story_value[stageRow(stage, story_value.size())];
  // The row's last number is the limit, so rows must stay in ascending order: stage 1 gives 60.
  return row.empty() ? 0 : row.back();
}

// Needs a table with at least one entry, since row 0 is also the answer for an empty one.
const std::string& GameConfig::homeBg(double stage) const { return home_bg[stageRow(stage, home_bg.size())]; }

int GameConfig::chargeAvatarSrc(double stage) const {
  return charge_avatar_src[stageRow(stage, charge_avatar_src.size())];
}

GameConfig GameConfig::make(const std::string& imgDir) {
  GameConfig c;
  c.default_image = imgDir + "share/base.jpg";
  const std::vector<int> ending{3, 90, 180, 270, 360, 450, 600, 720, 840, 1020, 1200};
  c.story_value = {
      {9, 30, 50, 60},
      {3, 30, 50, 70, 80, 90},
      {3, 30, 50, 70, 90, 120, 150, 170, 180},
      {3, 30, 50, 70, 90, 150, 210, 240, 300},
      {3, 30, 90, 120, 150, 180, 240, 300, 360},
      {3, 30, 90, 180, 210, 270, 360, 390, 420},
      {3, 30, 90, 180, 240, 300, 360, 420, 480, 540},
      {3, 30, 90, 180, 240, 300, 360, 420, 480, 540},
      {3, 30, 90, 180, 240, 300, 360, 420, 540, 600},
      {3, 90, 180, 270, 360, 450, 540, 630, 720, 780},
      {3, 90, 180, 270, 360, 450, 540, 630, 720, 840},
      {3, 90, 180, 270, 360, 450, 540, 630, 720, 850, 1000},
      {3, 90, 180, 270, 360, 450, 600, 720, 840, 1020, 1200},
      ending,
      ending,
      ending,
  };
  const std::vector<int> t4{6, 9, 12, 15}, t6{3, 6, 9, 12, 15, 18}, t9{3, 6, 9, 12, 15, 18, 21, 24, 27},
      t10{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}, t11{3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33},
      t12{3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36};
  c.story_value_test = {t4, t6, t9, t9, t9, t9, t10, t10, t10, t10, t10, t11, t11, t11, t12, t12};
  // Sixteen equal entries, one for each row of `story_value`.
  c.home_bg.assign(16, imgDir + "bg/21.jpg");
  c.charge_avatar_src.assign(16, 1);
  return c;
}

}  // namespace game
