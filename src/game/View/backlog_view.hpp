#pragma once
// The reader's overlays in the game's panel look: the backlog (the lines read, speaker and text,
// in a scrolling list, newest at the bottom) over a dark veil; a tap on the veil closes it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Model/reader_settings.hpp"
#include "Model/reading_log.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/ScrollView.hpp"

namespace game {

struct App;

// A veil over the whole screen and a panel on it, the panel's content in `group`; a tap on the
// veil calls `closed`. Returns the holder to remove.
std::shared_ptr<platform::Group> newOverlayPanel(App& app, platform::Group& parent, platform::Connections& held,
                                                 float top, float height, const std::string& title,
                                                 std::function<void()> closed);

class backlog_view {
 public:
  // How far one notch of the wheel scrolls the list.
  static constexpr float kNotch = 80;

  explicit backlog_view(App& app) : app_(app) {}
  ~backlog_view() { hide(); }
  backlog_view(const backlog_view&) = delete;
  backlog_view& operator=(const backlog_view&) = delete;

  // Lists `lines` in `parent`, scrolled to the newest.
  void show(platform::Group& parent, const backlog_model& lines);
  void hide();
  bool showing() const { return holder_ != nullptr; }
  // Scrolls by wheel notches (positive towards older lines); a notch down past the newest line
  // closes the list.
  void wheel(float dy);
  platform::ScrollView* list() { return list_.get(); }

 private:
  App& app_;
  platform::Connections held_;
  std::shared_ptr<platform::Group> holder_;
  std::unique_ptr<platform::ScrollView> list_;
  float frame_ = 0;  // the list's visible height
};

// The reading settings: music, effects and voices from 0 to 10 and the auto-advance speed from
// 1 to 5, each with − and + steps (values "music-", "music+", … "auto_speed+"). Every step is
// applied and saved at once through `changed`.
class reader_settings_view {
 public:
  explicit reader_settings_view(App& app) : app_(app) {}
  ~reader_settings_view() { hide(); }
  reader_settings_view(const reader_settings_view&) = delete;
  reader_settings_view& operator=(const reader_settings_view&) = delete;

  void show(platform::Group& parent, reader_settings& settings, std::function<void()> changed);
  void hide();
  bool showing() const { return holder_ != nullptr; }

 private:
  void refresh();
  App& app_;
  platform::Connections held_;
  std::shared_ptr<platform::Group> holder_;
  reader_settings* settings_ = nullptr;
  std::vector<std::shared_ptr<platform::Text>> values_;
};

}  // namespace game
