// Fuzz target: the game started against a server whose every answer but the login's is the
// input (story rows, choice entries, the resource list, ad settings, comments, ledger answers).
#include <cstdint>
#include <string>

#include "game_start.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::GameStart start;
  const std::string body(reinterpret_cast<const char*>(data), size);
  start.play([](const auto&) {},
             [&body](const std::string& url) {
               return url.ends_with("register.php") || url.ends_with("user/init.php") ? fuzzing::GameStart::login() : body;
             });
  return 0;
}
