// Fuzz target: the game started over saved files that all hold the input (the player record,
// the account, the seeded lists, the tap game's field).
#include <cstdint>
#include <fstream>
#include <string>

#include "game_start.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::GameStart start;
  const std::string input(reinterpret_cast<const char*>(data), size);
  start.play(
      [&](const std::filesystem::path& documents) {
        for (const char* name : {"playerInfo.txt", "userInfo.txt", "story_data.txt", "still_data.txt", "doll_data.txt", "charge_data.txt"})
          std::ofstream(documents / name, std::ios::binary) << input;
      },
      [](const std::string& url) {
        return url.ends_with("register.php") || url.ends_with("user/init.php") ? fuzzing::GameStart::login() : std::string("[]");
      },
      input);
  return 0;
}
