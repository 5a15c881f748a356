#pragma once
// First-run guidance; this holds the naming panel where the player enters the heroine's family
// and given names, in two native text fields over the panel's art.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/TextField.hpp"

namespace game {

struct App;

class tutorial_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kInitFinishEvent = "tutorial_view-init-finish";
  static constexpr const char* kShowTutorialEvent = "tutorial_view-showTutorial";
  static constexpr const char* kTapFinishEvent = "tutorial_view-tap-finish";

  // The most characters a name may have: what the field shows at its size.
  static constexpr std::size_t kNameChars = 8;

  explicit tutorial_view(App& app) : app_(app) {}
  ~tutorial_view() override {
    hide_tutorial(false);
    hideTutorial();
  }

  // Shows the naming panel in `parent` (nothing when a panel shows already).
  void show_player_name(platform::Group& parent, bool open = false);
  void hide_tutorial(bool close = false);
  bool showing() const { return panel_ != nullptr; }

  // Guidance page n (1-4), full screen, in `parent`; a tap reports "tutorial" + n.
  void show_filter_tutorial(int n, platform::Group& parent);
  // Pointer step k (1-3) at the story button's place; a tap reports "tutorial-explain" + k.
  void showTutorial(int k, platform::Group& parent);
  // Takes the page or step away.
  void hideTutorial(const std::function<void()>& done = {});
  void init() { dispatchEvent({kInitFinishEvent}); }

 private:
  // With an on-screen keyboard, the panel rises half a screen while a name is typed and comes
  // back after, so that the keyboard does not hide the fields.
  void raise(bool up);
  // The native fields lie over the panel: they take its place and scale at every frame while the
  // panel opens or moves.
  void follow();
  void placeFields();
  // The one slot a page or step takes; what was there goes first.
  std::shared_ptr<platform::Group> newPage(platform::Group& parent, const std::string& value, int number);
  void bobFinger(const platform::ObjectPtr& finger, float y, bool up);
  App& app_;
  std::shared_ptr<platform::Group> panel_, page_;
  std::shared_ptr<platform::TextField> last_, first_;
  std::shared_ptr<platform::Rect> save_;
  // The naming panel's registrations, and the page's or step's with the finger's bob.
  platform::Connections panelHeld_, pageHeld_;
  platform::Connection bob_;
  platform::Connection opening_, move_, follow_;
  float restY_ = 0;  // the panel's y when it is not raised
};

// The naming panel's answer: each typed name that is not empty replaces the old one and the record
// is saved at once; then the player is asked to confirm, and `confirmed` runs on "はい".
void saveNames(App& app, const json& status, std::function<void()> confirmed);

// A typed name made fit for the story: trimmed, without control characters, at most `maxChars`.
std::string cleanName(const std::string& typed, std::size_t maxChars = tutorial_view::kNameChars);

}  // namespace game
