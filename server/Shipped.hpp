#pragma once
// Where the shipped folders lie beside a program: in a build tree (bin/../NAME, as the build
// lays them out) or installed (bin/../share/solvane/NAME).
#include <filesystem>
#include <string_view>

namespace server {

inline std::filesystem::path shippedFolder(std::string_view name) {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const char* place : {"..", "../share/solvane"}) {
    const auto dir = (program.parent_path() / place / name).lexically_normal();
    if (std::filesystem::is_directory(dir, ec)) return dir;
  }
  return {};
}

}  // namespace server
