/*
 * Strips the prefix and copies the rest, dropping extra slashes: "//a//b/" becomes "a/b/", keeping
 * its final slash.
 */
#include "server/Routing.hpp"

namespace server {

std::optional<std::string> gameRoute(std::string_view path) {
  if (!path.starts_with(kGamePrefix)) return std::nullopt;
  std::string route;
  for (const char c : path.substr(kGamePrefix.size())) {
    if (c == '/' && (route.empty() || route.back() == '/')) continue;
    route += c;
  }
  return route;
}

}  // namespace server
