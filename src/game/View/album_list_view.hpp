#pragma once
// The short-story list of one chapter, shown over the album: ten entries under the album's
// header and tabs (the story tab active), and its own bottom bar with the back area at the
// left. Taps are reported as "album_list_view-tapEventListener" with `value` and `params`.
#include <memory>

#include "Module/object.hpp"
#include "View/album_view.hpp"
#include "platform/Connection.hpp"

namespace game {

struct App;

class album_list_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kTapEvent = "album_list_view-tapEventListener";

  static constexpr int kEntries = 10;
  explicit album_list_view(App& app);
  ~album_list_view() override { destroy(); }

  // Builds the screen; it draws the entries when the stage list reports the chapter's record.
  void create(platform::Group& parent);
  // Entries 1 to 10 of a stage record: entry n is open when the record's `ss_id` is at least n,
  // or in test mode.
  void createStoryContents(const json& record);
  void destroy();
  bool exists() const { return frame_ != nullptr; }
  // The screen's group while it exists, else null.
  platform::Group* group() const { return frame_ ? frame_->group().get() : nullptr; }

 private:
  App& app_;
  std::unique_ptr<AlbumFrame> frame_;
  platform::Connections held_;
};

}  // namespace game
