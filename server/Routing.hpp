#pragma once
// Maps request paths onto the game's routes. The game appends its paths to a base address
// ending in '/', so a path may arrive as "//resource/story.php"; runs of slashes count as one.
#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr std::string_view kGamePrefix = "/side/ternoka/solvane/";

// The route under the game's prefix with slashes collapsed and none leading
// ("resource/story.php"), or nothing for a path outside the prefix.
std::optional<std::string> gameRoute(std::string_view path);

}  // namespace server
