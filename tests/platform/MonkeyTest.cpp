#include <gtest/gtest.h>

#include "platform/ScriptDriver.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

// A screen of one button, a field and an alert the button opens: the monkey reaches all of
// them, and stops at the first check that fails or the first exception out of the game.
struct MonkeyTest : RuntimeFixture {
  int taps = 0, answers = 0, edits = 0;
  std::shared_ptr<Rect> button = rt.display.newRect(nullptr, 100, 100, 200, 200);
  Connection tap = button->addTapListener([this](const TapEvent&) {
    ++taps;
    rt.native.showAlert("☆確認☆", "", {"はい", "いいえ"}, [this](int) { ++answers; });
    return true;
  });
  std::shared_ptr<TextField> field = [this] {
    auto f = rt.native.newTextField(320, 800, 300, 40);
    f->addInputListener([this](const TextInputEvent& e) {
      if (e.phase == InputPhase::Editing) ++edits;
    });
    return f;
  }();
};

TEST_F(MonkeyTest, ReachesTheControlsAlertsAndFieldsAndReportsWhatItSaw) {
  int checks = 0;
  Monkey monkey(rt, clock, 7, [&] {
    ++checks;
    return std::vector<std::string>{};
  });
  const auto report = monkey.run(400);
  EXPECT_EQ(report.actions, 400);
  EXPECT_EQ(checks, 400) << "checked after every action";
  EXPECT_TRUE(report.failures.empty());
  EXPECT_GT(taps, 0);
  EXPECT_GT(answers, 0);
  EXPECT_GT(edits, 0);
  EXPECT_GT(clock.elapsed(), 0);
  EXPECT_NE(monkey.summary(report).find("monkey invariant failures 0"), std::string::npos);
}

TEST_F(MonkeyTest, StopsAtTheFirstFailingCheckAndNamesTheActionsBefore) {
  int n = 0;
  Monkey monkey(rt, clock, 1, [&] { return ++n == 5 ? std::vector<std::string>{"a counter is -1"} : std::vector<std::string>{}; });
  const auto report = monkey.run(50);
  EXPECT_EQ(report.actions, 5);
  ASSERT_EQ(report.failures.size(), 1u);
  const std::string summary = monkey.summary(report);
  EXPECT_NE(summary.find("monkey failure action 5: a counter is -1"), std::string::npos) << summary;
  EXPECT_NE(summary.find("monkey before it: "), std::string::npos) << summary;
}

TEST_F(MonkeyTest, AnExceptionOutOfTheGameIsAFailure) {
  auto broken = rt.display.newRect(nullptr, 300, 400, 300, 300);
  Connection throws = broken->addTapListener([](const TapEvent&) -> bool { throw std::runtime_error("broken"); });
  Monkey monkey(rt, clock, 2, [] { return std::vector<std::string>{}; });
  const auto report = monkey.run(400);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_NE(report.failures[0].find("exception: broken"), std::string::npos) << report.failures[0];
  EXPECT_LT(report.actions, 400);
}

// A long run bounded by the clock stops once that much wall-clock time has passed, within the
// longest action (a wait of 70 s, or 20 s away and back).
TEST_F(MonkeyTest, StopsOnceItsTimeHasPassed) {
  Monkey monkey(rt, clock, 3, [] { return std::vector<std::string>{}; });
  constexpr double kMost = 10 * 60 * 1000;
  const auto report = monkey.run(1000000, kMost);
  EXPECT_LT(report.actions, 1000000);
  EXPECT_GE(report.virtualMs, kMost);
  EXPECT_LT(report.virtualMs, kMost + 75000);
  EXPECT_NE(monkey.summary(report).find("monkey virtual hours 0.1"), std::string::npos) << monkey.summary(report);
}

// Among many controls, the one leading onwards gets a share of the taps; what the game names
// beyond its scenes is counted like a scene.
TEST_F(MonkeyTest, FavoursTheWaysOnwardsAndCountsNamedPlaces) {
  std::vector<std::shared_ptr<Rect>> decoys;
  std::vector<Connection> held;
  for (int i = 0; i < 30; ++i) {
    decoys.push_back(rt.display.newRect(nullptr, 20.0f * static_cast<float>(i), 1000, 10, 10));
    held.push_back(decoys.back()->addTapListener([](const TapEvent&) { return true; }));
  }
  int onwards = 0;
  auto way = rt.display.newRect(nullptr, 0, 1100, 10, 10);
  way->value = "onwards";
  held.push_back(way->addTapListener([&](const TapEvent&) {
    ++onwards;
    return true;
  }));
  const auto play = [&](bool favoured) {
    onwards = 0;
    Monkey monkey(rt, clock, 5, [] { return std::vector<std::string>{}; });
    if (favoured) monkey.onwards({"onwards"});
    monkey.places([] { return std::vector<std::string>{"a popup"}; });
    const auto report = monkey.run(1000);
    EXPECT_EQ(report.scenes.at("a popup"), 1001) << "every action, and the start";
    return onwards;
  };
  const int alone = play(false);
  const int favoured = play(true);
  EXPECT_GT(favoured, 3 * std::max(alone, 1)) << alone << " taps unfavoured";
}
