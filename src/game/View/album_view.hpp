#pragma once
// The album's screen: the story tab lists the chapters, the still tab shows the stills three to
// a row, under the header with the charm points and the roses, above the tab bar. Taps are
// reported as "album_view-tapEventListener" with `value` and `params`.
#include <functional>
#include <memory>
#include <string>

#include "Module/number.hpp"
#include "Module/object.hpp"
#include "View/footer.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

// What both album screens share: an opaque backdrop, the header with the charm points and the
// roses as digits, the tab strip with its "story" and "still" areas, and the list below them,
// which scrolls by dragging when it is longer than the space above the bottom placement.
class AlbumFrame {
 public:
  using Tapped = std::function<void(const std::string& value, const json& params)>;
  static constexpr float kRowPitch = 130;

  AlbumFrame(App& app, platform::Group& parent, Tapped tapped);
  ~AlbumFrame();
  AlbumFrame(const AlbumFrame&) = delete;
  AlbumFrame& operator=(const AlbumFrame&) = delete;

  const std::shared_ptr<platform::Group>& group() const { return group_; }
  // Empties the list, scrolls it back to the top and shows the strip of `tab` ("story", "still").
  platform::Group& clearList(const std::string& tab);
  // The height of what the list holds, for the scroll range.
  void setContentHeight(float height);
  // A chapter or short-story entry in row `row`: the frame with `label` (none when empty) and the
  // number beside it, dimmed when locked; its tap area reports `value` with `params`.
  void addEntry(int row, const std::string& label, long long number, bool locked, const std::string& value,
                const json& params);
  // A tap area on the list reporting `value` with `params`.
  void addTapArea(platform::Group& parent, float left, float top, float w, float h, const std::string& value,
                  const json& params);
  const std::string& shownTab() const { return shownTab_; }

 private:
  float listTop() const;
  void drag(const platform::TouchEvent& e);
  App& app_;
  Tapped tapped_;
  std::shared_ptr<platform::Group> group_, list_;
  std::shared_ptr<platform::Rect> dragArea_;
  platform::ObjectPtr storyStrip_, stillStrip_;
  std::unique_ptr<Digits> charm_, roses_;
  std::string shownTab_;
  float contentHeight_ = 0, dragFrom_ = 0;
  platform::Connections held_;
};

// Multiplies the pictures of a subtree by grey 150 of 255: the look of something locked.
void dim(platform::DisplayObject& obj);

class album_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kCreateStillBtnChangeBtnEvent = "album_view-createStillBtn-changeBtn";
  static constexpr const char* kCreateStoryBtnChangeBtnEvent = "album_view-createStoryBtn-changeBtn";
  static constexpr const char* kTapEvent = "album_view-tapEventListener";

  explicit album_view(App& app);
  ~album_view() override { destroy(); }

  // Builds the screen with `type` ("story" or "still") marked active; it draws the lists the
  // stage list and the still list report.
  void create(platform::Group& parent, const std::string& type);
  void createStoryContents(const json& records);
  void createStillContents(const json& records);
  // 1 marks a tab active, 0 inactive.
  void changeStoryBtn(int state);
  void changeStillBtn(int state);
  void destroy();
  bool exists() const { return frame_ != nullptr; }

  int storyBtn() const { return storyBtn_; }
  int stillBtn() const { return stillBtn_; }
  // The tab whose list shows.
  std::string shownTab() const { return frame_ ? frame_->shownTab() : std::string(); }

 private:
  App& app_;
  std::unique_ptr<AlbumFrame> frame_;
  std::unique_ptr<footer::Instance> footer_;
  platform::Connections held_;
  int storyBtn_ = 0, stillBtn_ = 0;
};

}  // namespace game
