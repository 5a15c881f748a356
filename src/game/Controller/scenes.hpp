#pragma once
// The game's scenes and overlays by name, and the one table that builds them.
#include <map>
#include <memory>
#include <string>

namespace game {

struct App;
class Scene;

namespace scenes {
inline constexpr const char* start = "Controller.start";
inline constexpr const char* screen = "Controller.screen";
inline constexpr const char* play = "Controller.play";
inline constexpr const char* charge = "Controller.charge";
inline constexpr const char* bonus = "Controller.bonus";  // the roulette, over the tap game
inline constexpr const char* album = "Controller.album";
inline constexpr const char* album_list = "Controller.album_list";  // an overlay
inline constexpr const char* still = "Controller.still";
inline constexpr const char* profile = "Controller.profile";  // an overlay
inline constexpr const char* shop = "Controller.shop";        // an overlay

// Every scene and overlay, built once for the App's life.
std::map<std::string, std::unique_ptr<Scene>> build(App& app);
}  // namespace scenes

}  // namespace game
