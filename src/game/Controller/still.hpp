#pragma once
// The still viewer: one unlocked still, entered with { id }, with close, save to the desktop's
// pictures folder, and the two share buttons. Closing returns to the album's still tab.
#include "Controller/scene_base.hpp"
#include "View/still_view.hpp"

namespace game {

class still : public Scene {
 public:
  static constexpr double kSaveDelayMs = 500;
  explicit still(App& app);
  still_view& view() { return view_; }

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  void shareStill(const std::string& service);
  void tapped(const std::string& value);
  // Captures the first picture into the temporary directory, then hands it to the pictures folder.
  void save();
  still_view view_;
};

}  // namespace game
