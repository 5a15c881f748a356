/*
 * Keeps a stack of modal alerts and a list of text fields in a layer of its own, and reports
 * answers and editing phases to their listeners. showAlert builds a view and pushes the alert; a
 * tap on a button or a direct call ends in answerAlert, which pops the top alert and then runs its
 * callback. Focus moves through focusTextField alone, the old field ending before the new one
 * begins. Listeners may call back in, so the stack and the focus are updated before they run.
 */
#include "NativeUI.hpp"

#include <algorithm>

#include "Trace.hpp"

namespace platform {

namespace {
constexpr float kPanelWidth = 540;
constexpr float kButtonHeight = 88;
constexpr float kPad = 32;
}  // namespace

// fieldLayer_ is made from layer_, so the members must stay declared in that order. It joins the
// layer before any alert's group does, which keeps fields below alerts.
NativeUI::NativeUI(Display& display, Trace& trace)
    : display_(display), trace_(trace), layer_(std::make_shared<Group>()), fieldLayer_(display_.newGroup(layer_.get())) {}

std::shared_ptr<TextField> NativeUI::newTextField(float cx, float cy, float w, float h) {
  fields_.push_back(std::shared_ptr<TextField>(new TextField(*this, display_, *fieldLayer_, cx, cy, w, h)));
  return fields_.back();
}

std::shared_ptr<TextField> NativeUI::findTextField(const std::string& value) const {
  // Searched from the newest field back: of two visible fields with the same value the later one
  // is found.
  for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
    if ((*it)->value == value && (*it)->isVisible()) return *it;
  return nullptr;
}

std::vector<std::shared_ptr<TextField>> NativeUI::shownTextFields() const {
  std::vector<std::shared_ptr<TextField>> out;
  for (const auto& f : fields_)
    if (f->isVisible() && !f->removed()) out.push_back(f);
  return out;
}

void NativeUI::focusTextField(TextField* field) {
  auto current = focused_.lock();
  // The first test also covers null when nothing is focused. A field that is removed or hidden
  // leaves the current focus as it is.
  if (current.get() == field || (field && (field->removed() || !field->isVisible()))) return;
  // Cleared before Ended goes out, so a listener asking for the focused field gets null; `current`
  // keeps the old field alive meanwhile.
  focused_.reset();
  if (current) {
    current->composition_.clear();
    current->refresh();
    current->dispatch(InputPhase::Ended);
  }
  // The Ended listener may have removed the new field or focused another one itself.
  if (!field || field->removed() || !focused_.expired()) return;
  // Set before Began, so the listener already finds this field focused.
  focused_ = field->weak_from_this();
  field->refresh();
  field->dispatch(InputPhase::Began);
}

void NativeUI::forget(TextField* field) {
  // Compared before the erase, which may destroy the field. No Ended is sent from here.
  if (focusedTextField() == field) focused_.reset();
  std::erase_if(fields_, [&](auto& f) { return f.get() == field; });
}

int NativeUI::showAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                        AlertAnswer onAnswer) {
  // At least one button is needed, since answerAlert refuses an index without a button and the
  // alert could not be closed.
  if (buttons.empty()) buttons.push_back("OK");
  if (buttons.size() > 3) buttons.resize(3);
  Alert a{nextId_++, title, message, std::move(buttons), std::move(onAnswer), nullptr, {}};
  build(a);
  std::string list;
  for (auto& b : a.buttons) list += (list.empty() ? "" : ",") + Trace::quote(b);
  trace_.line("alert shown " + Trace::quote(a.title) + " " + Trace::quote(a.message) + " [" + list + "]");
  alerts_.push_back(std::move(a));
  // The id is read from the stored alert because `a` has been moved from.
  return alerts_.back().id;
}

void NativeUI::build(Alert& a) {
  const float W = display_.width(), H = display_.height();
  a.view = display_.newGroup(layer_.get());
  auto shade = display_.newRect(a.view.get(), 0, 0, W, H);
  shade->setFillColor(0, 0, 0, 110);
  shade->blocksTouches = true;

  auto title = std::make_shared<Text>(display_, a.title, 30, true, kPanelWidth - 2 * kPad, Align::Center);
  auto message = std::make_shared<Text>(display_, a.message, 26, false, kPanelWidth - 2 * kPad, Align::Center);
  const bool stacked = a.buttons.size() > 2;
  const float buttonsHeight = kButtonHeight * (stacked ? static_cast<float>(a.buttons.size()) : 1.f);
  // A title 40 high and a message 30 high give 32 + 40 + 16 + 30 + 32 = 150; with one row of
  // buttons the panel is 238 high.
  const float body = kPad + title->height() + 16 + message->height() + kPad;
  const float panelH = body + buttonsHeight;
  const float left = (W - kPanelWidth) / 2, top = (H - panelH) / 2;

  auto panel = display_.newRoundedRect(a.view.get(), left, top, kPanelWidth, panelH, 22);
  panel->setFillColor(246, 244, 248, 250);
  title->x = W / 2;
  title->y = top + kPad + title->height() / 2;
  title->setFillColor(30, 30, 36);
  a.view->insert(title);
  message->x = W / 2;
  message->y = top + kPad + title->height() + 16 + message->height() / 2;
  message->setFillColor(50, 50, 58);
  a.view->insert(message);

  // Two buttons share a row at 270 each; three are stacked at the full 540, making 264 of height.
  const float buttonW = stacked ? kPanelWidth : kPanelWidth / static_cast<float>(a.buttons.size());
  for (std::size_t i = 0; i < a.buttons.size(); ++i) {
    const float bx = left + (stacked ? 0 : buttonW * static_cast<float>(i));
    const float by = top + body + (stacked ? kButtonHeight * static_cast<float>(i) : 0);
    auto line = display_.newRect(a.view.get(), bx, by, buttonW, 1.5f);
    line->setFillColor(200, 198, 206);
    if (!stacked && i > 0) {
      auto sep = display_.newRect(a.view.get(), bx, by, 1.5f, kButtonHeight);
      sep->setFillColor(200, 198, 206);
    }
    auto label = display_.newText(a.view.get(), a.buttons[i], 0, 0, 30, i == 0);
    label->x = bx + buttonW / 2;
    label->y = by + kButtonHeight / 2;
    label->setFillColor(20, 110, 230);
    auto area = display_.newRect(a.view.get(), bx, by, buttonW, kButtonHeight);
    // Invisible, yet still reached by touches because it is marked hit-testable.
    area->alpha = 0;
    area->isHitTestable = true;
    area->value = "alert-button-" + std::to_string(i + 1);
    // The listener keeps the id, not a reference to `a`, which is moved into the stack after this.
    // A tap counts only while its alert is on top.
    const int id = a.id, index = static_cast<int>(i) + 1;
    a.buttonTaps.push_back(area->addTapListener([this, id, index](const TapEvent&) {
      if (!alerts_.empty() && alerts_.back().id == id) answerAlert(index);
      return true;
    }));
  }
}

std::string NativeUI::topAlertTitle() const { return alerts_.empty() ? std::string() : alerts_.back().title; }
std::string NativeUI::topAlertMessage() const { return alerts_.empty() ? std::string() : alerts_.back().message; }
std::vector<std::string> NativeUI::topAlertButtons() const {
  return alerts_.empty() ? std::vector<std::string>() : alerts_.back().buttons;
}

bool NativeUI::answerAlert(int index) {
  if (alerts_.empty() || index < 1 || index > static_cast<int>(alerts_.back().buttons.size())) return false;
  // Taken off the stack and out of the layer first, so the callback can show another alert or
  // answer the one beneath.
  Alert a = std::move(alerts_.back());
  alerts_.pop_back();
  a.view->removeSelf();
  trace_.line("alert answered " + Trace::quote(a.title) + " " + std::to_string(index) + " " +
              Trace::quote(a.buttons[static_cast<std::size_t>(index) - 1]));
  if (a.onAnswer) a.onAnswer(index);
  return true;
}

}  // namespace platform
