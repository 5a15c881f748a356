// The tab bar remembers the tab last tapped in any footer and marks it in the next one.
#include <gtest/gtest.h>

#include "support/Fixture.hpp"

using namespace game;

TEST(FooterTabs, TheRememberedTabIsMarkedInEveryNewFooter) {
  testing_support::TempDir dir;
  auto settings = testing_support::testSettings(dir.path());
  platform::Runtime rt{settings};
  platform::Headless clock{rt};
  App app(rt, "", true);
  auto root = rt.display.newGroup(nullptr);
  std::vector<std::string> heard;
  auto listener = makeListener([&](const Event& e) { heard.push_back(e.text("value")); });
  app.footer.addEventListener(listener);
  const std::vector<std::string> tabs = {"home", "charge", "story", "shop", "ads"};
  auto marks = [&](const footer::Instance& f) {
    std::vector<std::string> out;
    for (const auto& t : tabs)
      if (f.marked(t)) out.push_back(t);
    return out;
  };

  auto first = app.footer.make();
  first->show(*root);
  EXPECT_EQ(marks(*first), std::vector<std::string>{"home"});
  // The charge tab: reported, and marked in the footer shown next.
  const float W = app.config.W, y = app.config.H - 40;
  rt.pointerDown(0.3f * W, y);
  rt.pointerUp(0.3f * W, y);
  EXPECT_EQ(heard, std::vector<std::string>{"charge"});
  first->hide();
  auto second = app.footer.make();
  second->show(*root);
  EXPECT_EQ(marks(*second), std::vector<std::string>{"charge"});
  // The shop tab is marked at once and stays marked in the next footer.
  rt.pointerDown(0.7f * W, y);
  rt.pointerUp(0.7f * W, y);
  EXPECT_EQ(marks(*second), std::vector<std::string>{"shop"});
  second->hide();
  auto third = app.footer.make();
  third->show(*root);
  EXPECT_EQ(marks(*third), std::vector<std::string>{"shop"});
}
