// Fuzz target: the game server's config loader over any file content.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "server/Server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = [] {
    std::random_device rd;
    return std::filesystem::temp_directory_path() / ("solvane-fuzz-config-" + std::to_string(rd()) + ".json");
  }();
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    server::Config::fromFile(file);
  } catch (const std::runtime_error&) {
    // A refused file says why; anything else escaping is a fault.
  }
  return 0;
}
