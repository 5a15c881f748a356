#pragma once
// The short stories of one chapter, shown over the album with the chapter's stage record as
// parameters. An open one is read again after a watched rewarded video.
#include <optional>

#include "Controller/scene_base.hpp"
#include "View/album_list_view.hpp"

namespace game {

class album_list : public Scene {
 public:
  explicit album_list(App& app);
  album_list_view& view() { return view_; }

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override { view_.destroy(); }
  void tapped(const std::string& value, const json& params);
  // The video was watched: the chosen short story is read again.
  void rewarded();
  album_list_view view_;
  json stage_;
  std::optional<int> chosen_;  // the entry tapped last
};

}  // namespace game
