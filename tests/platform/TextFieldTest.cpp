/*
 * Tests text fields by script, by pointer and by direct calls, comparing the input events a field
 * sends with its text at that moment. Focus is the state that ties them together: gaining it sends
 * began, changes send editing, and losing it sends ended, with submitted before that when Enter is
 * pressed. The field that has focus is also read from rt.native, which must forget a field once it
 * is removed. Helpers log the events and collect the Text objects drawn for a field.
 */
#include <gtest/gtest.h>

#include "platform/ScriptDriver.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

namespace {
const char* phaseName(InputPhase p) {
  switch (p) {
    case InputPhase::Began: return "began";
    case InputPhase::Editing: return "editing";
    case InputPhase::Submitted: return "submitted";
    case InputPhase::Ended: return "ended";
  }
  // Reached by a value that matches none of the cases, which would otherwise leave the function
  // without a result.
  return "?";
}

using Events = std::vector<std::string>;

// The listener keeps a reference to the log, so the log must live as long as the field can send
// events. An entry reads "editing:ab".
void record(TextField& field, Events& events) {
  field.addInputListener(
      [&events](const TextInputEvent& e) { events.push_back(std::string(phaseName(e.phase)) + ":" + e.text); });
}

// Walks depth first in child order, so the result follows the order of the tree, on which the last
// test relies. The pointers own nothing and hold only while the tree does.
void collectTexts(const DisplayObject& o, std::vector<const Text*>& out) {
  if (o.kind() == Kind::Text) out.push_back(static_cast<const Text*>(&o));
  if (o.kind() == Kind::Group)
    for (auto& c : static_cast<const Group&>(o).children()) collectTexts(*c, out);
}
}  // namespace

struct TextFieldTest : RuntimeFixture {
  ScriptDriver driver{rt, clock};
  std::optional<std::string> play(const std::string& text) {
    if (auto err = driver.load(text, "s")) return err;
    return driver.run();
  }
  // The naming panel's shape: 280 × 40, no background, size 30.
  std::shared_ptr<TextField> field(const std::string& value, float cx = 320, float cy = 300) {
    auto f = rt.native.newTextField(cx, cy, 280, 40);
    // This value is what the type command looks for; the text in the field is set apart from it
    // with setText.
    f->value = value;
    f->setHasBackground(false);
    f->setSize(30);
    return f;
  }
};

TEST_F(TextFieldTest, TypeBeginsChangesOneCharacterAtATimeAndEnds) {
  struct Case {
    const char* prefill;
    // Counts characters, not bytes: with 3, あいう fits although it takes nine bytes in UTF-8, and
    // the characters beyond it send no events. 0 sets no limit.
    std::size_t maxChars;
    const char* typed;
    Events events;
  } cases[] = {
      {"", 0, "abc", {"began:", "editing:a", "editing:ab", "editing:abc", "ended:abc"}},
      {"", 0, "山田花子", {"began:", "editing:山", "editing:山田", "editing:山田花", "editing:山田花子", "ended:山田花子"}},
      {"", 3, "あいうえお", {"began:", "editing:あ", "editing:あい", "editing:あいう", "ended:あいう"}},
      {"名前", 2, "花子さん", {"began:名前", "editing:名", "editing:", "editing:花", "editing:花子", "ended:花子"}},
  };
  for (const Case& c : cases) {
    auto f = field("first");
    f->setText(c.prefill);
    f->maxChars = c.maxChars;
    Events log;
    record(*f, log);
    const auto err = play(std::string("type first ") + c.typed);
    EXPECT_FALSE(err.has_value()) << *err;
    EXPECT_EQ(log, c.events) << c.typed;
    EXPECT_FALSE(f->focused());
    // Otherwise the next case's script could find this field, which carries the same value.
    f->removeSelf();
  }
}

TEST_F(TextFieldTest, TypeFindsOnlyAShownFieldCarryingTheValue) {
  auto last = field("last", 320, 250);
  auto first = field("first", 320, 320);
  Events lastLog, firstLog;
  record(*last, lastLog);
  record(*first, firstLog);
  ASSERT_FALSE(play("type first 花子").has_value());
  EXPECT_TRUE(lastLog.empty());
  EXPECT_EQ(first->text(), "花子");

  EXPECT_EQ(play("type nick x").value_or(""), "s:1: no text field carrying \"nick\"");
  // A hidden field still exists but is not found, just like a value that no field carries.
  last->setVisible(false);
  EXPECT_EQ(play("type last x").value_or(""), "s:1: no text field carrying \"last\"");
  first->removeSelf();
  EXPECT_EQ(play("# gone\ntype first x").value_or(""), "s:2: no text field carrying \"first\"");
  EXPECT_EQ(lastLog.size() + firstLog.size(), 4u);  // only the first run: began, two changes, ended

  last->setVisible(true);
  // "last" is shown again, so the open alert is the sole reason for the error.
  rt.native.showAlert("☆確認☆", "", {"OK"});
  EXPECT_EQ(play("type last x").value_or(""), "s:1: type: an alert is open (\"☆確認☆\")");
}

TEST_F(TextFieldTest, TappingAFieldFocusesItAndTappingElsewhereEndsIt) {
  auto last = field("last", 320, 250);
  auto first = field("first", 320, 320);
  Events lastLog, firstLog;
  record(*last, lastLog);
  record(*first, firstLog);
  // Stage controls: one under the field, one elsewhere that also follows the touch phases.
  int underTaps = 0, elsewhereTaps = 0, elsewhereTouches = 0;
  auto under = rt.display.newRect(nullptr, 0, 230, 640, 40);
  // The comparison holds after any increment, so the listener counts the tap and also takes it.
  auto underTap = under->addTapListener([&](const TapEvent&) { return ++underTaps > 0; });
  auto elsewhere = rt.display.newRect(nullptr, 100, 600, 100, 100);
  auto elsewhereTouch = elsewhere->addTouchListener([&](const TouchEvent&) { return ++elsewhereTouches > 0; });
  auto elsewhereTap = elsewhere->addTapListener([&](const TapEvent&) { return ++elsewhereTaps > 0; });

  auto tap = [&](float x, float y) {
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
  };
  tap(320, 250);
  EXPECT_EQ(rt.native.focusedTextField(), last.get());
  // The field lies over the control, and the tap that focused it did not go through.
  EXPECT_EQ(underTaps, 0);
  tap(400, 320);
  EXPECT_EQ(rt.native.focusedTextField(), first.get());
  EXPECT_EQ(lastLog, (Events{"began:", "ended:"}));
  // This point is inside the control at 100 to 200 by 600 to 700. The tap ends the focus and still
  // reaches the control: one tap, and two touch events for press and release.
  tap(150, 650);
  EXPECT_EQ(rt.native.focusedTextField(), nullptr);
  EXPECT_EQ(firstLog, (Events{"began:", "ended:"}));
  EXPECT_EQ(elsewhereTaps, 1);
  EXPECT_EQ(elsewhereTouches, 2);

  // A moved field is found where it now is; where it was, the stage gets the tap.
  last->setPosition(320, 500);
  tap(320, 250);
  EXPECT_EQ(underTaps, 1);
  EXPECT_EQ(rt.native.focusedTextField(), nullptr);
  tap(320, 500);
  EXPECT_EQ(rt.native.focusedTextField(), last.get());
}

TEST_F(TextFieldTest, RemovingAFieldInsideItsOwnListenerIsSafe) {
  struct Case {
    // The phase in which the first listener removes the field.
    InputPhase at;
    Events seen;  // no event after the one that removed it
  } cases[] = {
      {InputPhase::Began, {"began"}},
      {InputPhase::Editing, {"began", "editing"}},
      {InputPhase::Ended, {"began", "editing", "editing", "editing", "ended"}},
  };
  for (const Case& c : cases) {
    auto f = field("first");
    Events seen;
    f->addInputListener([&seen, at = c.at](const TextInputEvent& e) {
      seen.push_back(phaseName(e.phase));
      if (e.phase == at) e.target->removeSelf();
    });
    std::size_t later = 0;  // a second listener misses the event that removed the field
    f->addInputListener([&](const TextInputEvent&) { ++later; });
    const auto err = play("type first abc");
    // Losing the field in the middle of typing is no error for the script.
    EXPECT_FALSE(err.has_value()) << *err;
    EXPECT_EQ(seen, c.seen);
    // Removal at Began gives one event seen and none later; at Ended it gives five and four.
    EXPECT_EQ(later, seen.size() - 1);
    EXPECT_TRUE(f->removed());
    EXPECT_EQ(rt.native.focusedTextField(), nullptr);
    EXPECT_FALSE(rt.native.capturesInput());
  }
}

TEST_F(TextFieldTest, KeyboardCompositionIsShownButOnlyCommittedTextCounts) {
  auto f = field("last");
  Events log;
  record(*f, log);
  f->insertText("x");  // not focused: ignored
  // Sends began, the first entry of the log; the insertion before it left no trace.
  rt.native.focusTextField(f.get());
  f->setComposition("やまだ");
  f->submit();          // Enter while composing commits in the IME, not here
  f->deleteBackward();  // so does Backspace
  EXPECT_TRUE(f->focused());
  EXPECT_EQ(f->text(), "");
  // An empty pre-edit ends the composition, so Backspace and Enter act on the field again.
  f->setComposition("");
  // Text committed in one go is one change, so it makes a single editing event, unlike typing by
  // script.
  f->insertText("山田");
  f->deleteBackward();
  // Sends submitted and then ended, and gives up the focus.
  f->submit();
  EXPECT_EQ(log, (Events{"began:", "editing:山田", "editing:山", "submitted:山", "ended:山"}));
  EXPECT_FALSE(f->focused());
}

TEST_F(TextFieldTest, ShowsTheTailThatFitsWithThePreEditAfterIt) {
  // Too narrow for the ten characters below, so the start of the text has to be cut.
  auto f = rt.native.newTextField(320, 300, 150, 40);
  f->setText("あいうえおかきくけこ");
  rt.native.focusTextField(f.get());
  f->setComposition("さし");
  std::vector<const Text*> texts;
  collectTexts(*rt.native.layer(), texts);
  // The committed text comes first and the pre-edit second.
  ASSERT_EQ(texts.size(), 2u);
  const std::string shown = texts[0]->text();
  EXPECT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), f->text().size());
  // What is shown equals the last bytes of the full text, so the cut is at the front and falls
  // between whole characters.
  EXPECT_EQ(f->text().substr(f->text().size() - shown.size()), shown);
  EXPECT_EQ(texts[1]->text(), "さし");
  // The pre-edit must end before the right edge, so the committed text gives up room for it.
  EXPECT_LE(texts[1]->contentBounds().xMax, f->bounds().xMax);
  EXPECT_GE(texts[0]->contentBounds().xMin, f->bounds().xMin);
}
