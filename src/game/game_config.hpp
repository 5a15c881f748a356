#pragma once
// Display words and tuning tables of the game.
#include <string>
#include <vector>

namespace game {

struct GameConfig {
  // Display words used inside messages.
  std::string love_path = "キャンディ";
  std::string mission_name = "ミッション";
  std::string charm_name = "魅力pt";
  std::string charge_icon_name = "アイテム";
  std::string charge_potion_name = "薔薇";

  int max_stage = 16;
  std::vector<int> response_value{5, 3, 1};
  int max_charm = 50000;
  int max_love_point = 80;
  int recovery_time = 8;
  int charge_icon_point = 100;
  int charge_helper_interval = 300;
  std::string default_image;  // ImgDir + "share/base.jpg"

  // One row per stage from stage 1; the last number of a row is that stage's charm limit.
  // Stages 15 (the SUPER HAPPY END) and 16 take the last ending row again, so every stage the
  // counter can reach has a limit.
  std::vector<std::vector<int>> story_value;
  // The tuning test mode puts in place of `story_value`.
  std::vector<std::vector<int>> story_value_test;
  // Home background and tap-game walker per stage, from stage 1; stage 16 has an entry too.
  std::vector<std::string> home_bg;
  std::vector<int> charge_avatar_src;

  // Look-ups by stage stay within the rows that exist, whatever the stored stage holds.
  int storyLimit(double stage) const;
  const std::string& homeBg(double stage) const;
  int chargeAvatarSrc(double stage) const;

  static GameConfig make(const std::string& imgDir);
};

// Index of a stage's row in a table of `rows` rows (stage 1 is index 0); out-of-range, fractional
// or non-finite stages land on the nearest row.
std::size_t stageRow(double stage, std::size_t rows);

}  // namespace game
