#pragma once
// The still viewer: one unlocked still, entered with { id }, with close, save to the desktop's
// pictures folder, and the two share buttons. Closing returns to the album's still tab.
#include <memory>

#include "Module/object.hpp"
#include "View/still_view.hpp"

namespace platform {
class Scene;
}

namespace game {

struct App;

class still {
 public:
  static constexpr const char* kName = "Controller.still";
  static constexpr double kSaveDelayMs = 500;
  explicit still(App& app);

  still_view& view() { return view_; }

 private:
  void enter(platform::Scene& s, const json& params);
  void shareStill(const std::string& service);
  void tapped(const std::string& value);
  // Captures the first picture into the temporary directory, then hands it to the pictures folder.
  void save();

  App& app_;
  std::shared_ptr<platform::Scene> scene_;
  still_view view_;
  ListenerScope listeners_;
};

}  // namespace game
