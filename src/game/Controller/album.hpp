#pragma once
// The album: the story chapters, whose short stories can be read again, and the stills earned
// by finishing stages. Entered with { type = "story" } (the default) or { type = "still" }.
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "View/album_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

// Shows the bottom placement of an album screen: PREFIX_footer (100 high) for the banner ad
// type, else PREFIX_icon_home (135 high).
void showBottomPlacement(App& app, const std::string& prefix);

class album {
 public:
  static constexpr const char* kName = "Controller.album";
  explicit album(App& app);

  album_view& view() { return view_; }
  const std::string& tab() const { return tab_; }

 private:
  void enter(platform::Scene& s, const json& params);
  void tapped(const std::string& value, const json& params);
  // Marks `tab` active and the other inactive, and asks for its list.
  void selectTab(const std::string& tab);

  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  album_view view_;
  ListenerScope listeners_;
  std::string tab_ = "story";
};

}  // namespace game
