#pragma once
// The still viewer's screen: one still nearly full width, its two pictures taking turns every
// 800 ms, with rounded corners, over a plain background; the bottom bar has four areas of a
// quarter width, "close", "save", "twitter" and "line", reported as "still_view-tapEventListener"
// with `value`.
#include <filesystem>
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class still_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kTapEvent = "still_view-tapEventListener";

  static constexpr double kTurnMs = 800;
  explicit still_view(App& app);
  ~still_view() override { destroy(); }

  void create(platform::Group& parent);
  // Places the still's two pictures and starts their turns, the second one first.
  void update(const json& record);
  // Fades out over 200 ms and goes; the turns stop at once.
  void destroy();
  bool exists() const { return group_ != nullptr; }

  // Picture 1 or 2 of the still shown; null before `update`.
  platform::ObjectPtr picture(int n) const { return n == 1 ? first_ : n == 2 ? second_ : nullptr; }
  // Writes the first picture, whole and at its own size, to `file`; false when nothing was written.
  bool capture(const std::filesystem::path& file);

 private:
  App& app_;
  std::shared_ptr<platform::Group> group_, still_;
  platform::ObjectPtr first_, second_;
  platform::Connections held_;
};

}  // namespace game
