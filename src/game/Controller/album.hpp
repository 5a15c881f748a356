#pragma once
// The album: the story chapters, whose short stories can be read again, and the stills earned
// by finishing stages. Entered with { type = "story" } (the default) or { type = "still" }.
#include <string>

#include "Controller/scene_base.hpp"
#include "View/album_view.hpp"

namespace game {

// Shows the bottom placement of an album screen for the visit: PREFIX_footer (100 high) for the
// banner ad type, else PREFIX_icon_home (135 high).
void showBottomPlacement(App& app, Visit& visit, const std::string& prefix);

class album : public Scene {
 public:
  explicit album(App& app);
  album_view& view() { return view_; }
  const std::string& tab() const { return tab_; }

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override { view_.destroy(); }
  void tapped(const std::string& value, const json& params);
  // Marks `tab` active and the other inactive, and asks for its list.
  void selectTab(const std::string& tab);
  album_view view_;
  std::string tab_ = "story";
};

}  // namespace game
