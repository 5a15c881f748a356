#pragma once
// A single-line text field the platform draws in its native layer (above the stage, below
// alerts): focused by a tap, edited from the keyboard with IME composition, or by the script
// driver. The game listens to its input events.
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Connection.hpp"
#include "Display.hpp"

namespace platform {

class NativeUI;
class TextField;

enum class InputPhase { Began, Editing, Submitted, Ended };

struct TextInputEvent {
  InputPhase phase = InputPhase::Began;
  std::string text;  // the field's text at the time of the event
  TextField* target = nullptr;
};

using InputListener = std::function<void(const TextInputEvent&)>;

class TextField : public std::enable_shared_from_this<TextField> {
 public:
  // Which field it is; the script driver finds fields by it.
  std::string value;
  // The most characters (code points) typing may leave in the field; 0 is no limit.
  std::size_t maxChars = 0;

  const std::string& text() const { return text_; }
  // Replaces the text without an event; maxChars limits only typing.
  void setText(std::string text);
  float size() const { return size_; }
  void setSize(float size);
  Align align() const { return align_; }
  void setAlign(Align align);
  bool hasBackground() const { return hasBackground_; }
  void setHasBackground(bool on);
  // Hiding a focused field ends its editing.
  bool isVisible() const { return view_->isVisible; }
  void setVisible(bool visible);

  // The centre and extent in content units.
  float x() const { return view_->x; }
  float y() const { return view_->y; }
  float width() const { return w_; }
  float height() const { return h_; }
  void setPosition(float cx, float cy);
  // Draws the field scaled about its centre, so it can grow and shrink with what it lies on.
  void setScale(float xScale, float yScale);
  // Where it shows on screen, scale included.
  Bounds bounds() const {
    const float hw = w_ * std::abs(view_->xScale) / 2, hh = h_ * std::abs(view_->yScale) / 2;
    return {x() - hw, y() - hh, x() + hw, y() + hh};
  }

  bool focused() const;
  bool removed() const { return removed_; }
  // Takes the field away for good; a focused field stops editing without an event. Safe from
  // inside its own listener: no later listener or event runs.
  void removeSelf();

  void addInputListener(InputListener fn);

  // Keyboard input while focused (ignored otherwise), fed by the window backend and the script
  // driver. Committed text is appended up to maxChars; Editing follows each change.
  void insertText(const std::string& utf8);
  // The IME's pre-edit text: shown after the text, not part of it; empty when not composing.
  void setComposition(std::string utf8);
  bool composing() const { return !composition_.empty(); }
  // Removes the last character; while composing the IME owns the key.
  void deleteBackward();
  // Submitted, then editing ends; while composing the IME owns the key.
  void submit();

 private:
  friend class NativeUI;
  TextField(NativeUI& owner, Display& display, Group& layer, float cx, float cy, float w, float h);
  void dispatch(InputPhase phase);
  // Rebuilds what the field draws from its state.
  void refresh();

  NativeUI& owner_;
  Display& display_;
  float w_, h_;
  std::string text_, composition_;
  float size_ = 30;
  Align align_ = Align::Left;
  bool hasBackground_ = true;
  bool removed_ = false;
  std::shared_ptr<Group> view_;     // centred on the field; holds the drawing and the touch area
  std::shared_ptr<Group> drawing_;  // rebuilt by refresh
  Connection tap_;                  // a tap on the field focuses it
  std::vector<std::shared_ptr<InputListener>> listeners_;
};

}  // namespace platform
