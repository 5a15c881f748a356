#pragma once
// The short stories of one chapter, shown over the album with the chapter's stage record as
// parameters. An open one is read again after a watched rewarded video.
#include <memory>
#include <optional>

#include "Module/object.hpp"
#include "View/album_list_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class album_list {
 public:
  static constexpr const char* kName = "Controller.album_list";
  explicit album_list(App& app);

  album_list_view& view() { return view_; }

 private:
  void enter(platform::Scene& s, const json& params);
  void leave();
  void tapped(const std::string& value, const json& params);
  // The video was watched: the chosen short story is read again.
  void rewarded();

  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  album_list_view view_;
  ListenerScope listeners_;
  json stage_;
  std::optional<int> chosen_;  // the entry tapped last
  bool shown_ = false;
};

}  // namespace game
