#pragma once
// Controls the platform draws in its own top layer, above every scene: alerts (title, message,
// up to three buttons) answered by tapping a button or by the script driver, and single-line
// text fields below them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Connection.hpp"
#include "Display.hpp"
#include "TextField.hpp"

namespace platform {

class Trace;

class NativeUI {
 public:
  // `index` is the 1-based number of the button tapped.
  using AlertAnswer = std::function<void(int index)>;

  NativeUI(Display& display, Trace& trace);

  // Shows an alert above all others; returns its id.
  int showAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                AlertAnswer onAnswer = {});
  bool alertOpen() const { return !alerts_.empty(); }
  std::string topAlertTitle() const;
  std::string topAlertMessage() const;
  std::vector<std::string> topAlertButtons() const;
  // Answers the topmost alert with button `index` (from 1); false when there is none or no such button.
  bool answerAlert(int index);

  // A text field centred at (cx, cy) in content units, drawn below every alert.
  std::shared_ptr<TextField> newTextField(float cx, float cy, float w, float h);
  // The topmost shown field carrying `value`, or null.
  std::shared_ptr<TextField> findTextField(const std::string& value) const;
  // Every shown field, bottom first.
  std::vector<std::shared_ptr<TextField>> shownTextFields() const;
  // The field being edited, or null; at most one is.
  TextField* focusedTextField() const { return focused_.lock().get(); }
  // Ends the current field's editing (Ended) and begins `field`'s (Began); null only ends it.
  void focusTextField(TextField* field);

  // The layer the renderer draws above the stage and touches reach first.
  const std::shared_ptr<Group>& layer() const { return layer_; }
  // Whether touches reach only the native layer: while an alert is open (it is modal).
  bool capturesInput() const { return alertOpen(); }

 private:
  friend class TextField;
  struct Alert {
    int id;
    std::string title, message;
    std::vector<std::string> buttons;
    AlertAnswer onAnswer;
    std::shared_ptr<Group> view;
    std::vector<Connection> buttonTaps;
  };
  void build(Alert& a);
  // Drops a removed field.
  void forget(TextField* field);
  Display& display_;
  Trace& trace_;
  std::shared_ptr<Group> layer_;
  std::shared_ptr<Group> fieldLayer_;
  std::vector<std::shared_ptr<TextField>> fields_;
  std::weak_ptr<TextField> focused_;
  std::vector<Alert> alerts_;
  int nextId_ = 1;
};

}  // namespace platform
