#pragma once
// The story reader's view: background, portraits, a picture above the scene, the name plate and
// the text window in which each line is written out character by character.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Module/display.hpp"
#include "Module/object.hpp"
#include "platform/Connection.hpp"

namespace game {

struct App;

class screen_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kGotoStoryFinishedEvent = "screen_view-gotoStory-finished";
  static constexpr const char* kTapEvent = "screen_view-tapEventListener";

  explicit screen_view(App& app);
  ~screen_view() override;

  // A new group in `parent`; the view listens to the screen model from now on.
  void init(platform::Group& parent);
  void create();
  // Shows line `lineCounter` or, past the last line, ends the reading.
  void moveStory();
  // Writes line `number` out at once.
  void showLine(int number);
  void showPopup();
  void hidePopup();
  // Stops listening, ends the view's transitions and timers, removes its group. Safe twice.
  void destroy();

  int lineCounter() const { return counter_; }
  // Whether line `k` is written out and waiting for the tap that goes on.
  bool waitingAt(int k) const;
  // What a tap on the text window does now (a key that reads on).
  void tapWindow();
  // Shows the reading toggles as on or off.
  void setToggles(bool autoOn, bool skipOn);
  // Called when a line shows that is a choice point: the line's staging record.
  std::function<void(const json& record)> onChoicePoint;
  // Called when line `k` shows, with its staging record and the speaker and text as shown.
  std::function<void(int k, const json& record, const std::string& name, const std::string& text)> onLine;
  // Called when line `k` is written out.
  std::function<void(int k)> onWritten;

 private:
  struct Line {
    std::shared_ptr<platform::Text> name;
    std::shared_ptr<Sentence> sentence;
    std::vector<platform::ObjectPtr> pictures;
  };
  void setTapState(const std::string& value, int number);
  void createToggles();
  void continueLine(int k);
  void written(int k);
  void blink(bool in);
  void removeLine(int k);
  void endReading();
  std::string replaceNames(const json& text, const std::string& fallback) const;
  // A staging value as a picture name: text or number; unsafe names fall back with a debug line.
  std::string pictureName(const json& record, const char* key, const std::string& fallback) const;
  platform::ObjectPtr portrait(const std::string& name);
  void after(double ms, std::function<void()> fn);

  App& app_;
  platform::Connections held_;
  platform::Connection blink_;  // the "next" mark's blinking, one fade at a time
  std::shared_ptr<platform::Group> group_, pictures_, texts_;
  std::shared_ptr<platform::Rect> background_, cover_;
  platform::ObjectPtr namePlate_, window_, next_, ending_;
  // The small buttons at the top right: backlog, auto, skip, settings.
  struct Toggle {
    std::shared_ptr<platform::Rect> button;
    std::shared_ptr<platform::Text> label;
  };
  std::map<std::string, Toggle> toggles_;
  std::map<int, Line> lines_;
  int counter_ = 1;
  bool ended_ = false;
};

// The player's names put in place of "@first_name" and "@last_name", in one pass: a name that
// itself holds a placeholder is not expanded again.
std::string replacePlaceholders(const std::string& text, const std::string& firstName, const std::string& lastName);

}  // namespace game
