#pragma once
// Controls the platform draws in its own top layer, above every scene: alerts (title, message,
// up to three buttons) answered by tapping a button or by the script driver.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Display.hpp"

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
  // Closes an alert without an answer.
  void cancelAlert(int id);
  bool alertOpen() const { return !alerts_.empty(); }
  std::string topAlertTitle() const;
  std::size_t topAlertButtons() const;
  // Answers the topmost alert with button `index` (from 1); false when there is none or no such button.
  bool answerAlert(int index);

  // The layer the renderer draws above the stage and touches reach first.
  const std::shared_ptr<Group>& layer() const { return layer_; }
  // Whether the native layer takes touches at all (an open alert is modal).
  bool capturesInput() const { return alertOpen(); }

 private:
  struct Alert {
    int id;
    std::string title, message;
    std::vector<std::string> buttons;
    AlertAnswer onAnswer;
    std::shared_ptr<Group> view;
  };
  void build(Alert& a);
  Display& display_;
  Trace& trace_;
  std::shared_ptr<Group> layer_;
  std::vector<Alert> alerts_;
  int nextId_ = 1;
};

}  // namespace platform
