/*
 * Exercises the app's file store and its loading modal through the shared fixture. The file cases
 * write with app->lib, then check the outcome through readText or straight on the disk under
 * documents(). The modal cases move the virtual clock by hand and send taps through rt, so each
 * check falls at a chosen point of an animation.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "Module/fatal.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

using LibraryTest = AppFixture;

TEST_F(LibraryTest, WriteMakesTheFoldersOfItsPathAndReadsBack) {
  EXPECT_EQ(app->lib.writeText("deal/abc123.json", "{}"), 0);
  EXPECT_TRUE(app->lib.existsDirectory("deal"));
  EXPECT_EQ(*app->lib.readText("deal/abc123.json"), "{}");
  // The same name under another base is another file: the default base must not see it.
  EXPECT_EQ(app->lib.writeText("x.txt", "tmp", Base::Temporary), 0);
  EXPECT_FALSE(app->lib.readText("x.txt").has_value());
  EXPECT_EQ(*app->lib.readText("x.txt", Base::Temporary), "tmp");
}

TEST_F(LibraryTest, AWriteOfTheTextAFileHoldsLeavesTheFileAlone) {
  // A second name for the file shows whether a write replaced it (a new file renamed over it)
  // or left it as it was.
  namespace fs = std::filesystem;
  const fs::path file = documents() / "list.txt", alias = documents() / "alias";
  struct Case {
    const char* text;
    bool ownerOnly;
    bool replaced;
  };
  const Case cases[] = {{"same", false, false}, {"changed", false, true}, {"changed", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.ownerOnly ? " owner-only" : ""));
    // The first write sets up what the second one meets. Only the middle case starts from other
    // text; the owner-only case starts from the same text, so the flag alone must cause its
    // replacement.
    ASSERT_EQ(app->lib.writeText("list.txt", c.replaced && !c.ownerOnly ? "before" : c.text), 0);
    // create_hard_link fails on a name that exists, so the alias of the round before goes first.
    fs::remove(alias);
    fs::create_hard_link(file, alias);
    EXPECT_EQ(app->lib.writeText("list.txt", c.text, Base::Documents, c.ownerOnly), 0);
    EXPECT_EQ(*app->lib.readText("list.txt"), c.text);
    // A rename over list.txt leaves the old file to the alias alone, giving a count of 1; an
    // untouched file still has both names, giving 2.
    EXPECT_EQ(fs::hard_link_count(file), c.replaced ? 1u : 2u);
  }
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "an owner-only write of the same text still sets the permissions";
}

TEST_F(LibraryTest, ReadsOfMissingAndEmptyFiles) {
  EXPECT_FALSE(app->lib.readText("missing.txt").has_value());
  app->lib.writeText("empty.txt", "");
  EXPECT_EQ(*app->lib.readText("empty.txt"), "");
  app->lib.writeText("plain.txt", "x");
  EXPECT_FALSE(app->lib.existsDirectory("plain.txt"));
}

TEST_F(LibraryTest, FailedAndRefusedWritesReportMinusOne) {
  std::filesystem::create_directories(documents() / "locked");
  std::filesystem::permissions(documents() / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool root = ::geteuid() == 0;  // root writes anywhere
  if (!root) {
    EXPECT_EQ(app->lib.writeText("locked/x.txt", "y"), -1);
  }
  EXPECT_EQ(app->lib.writeText("../escape.txt", "y"), -1);
  // One folder down and two up ends beside the documents folder, the same place as the write
  // before, so one existence check covers both.
  EXPECT_EQ(app->lib.writeText("deal/../../escape.txt", "y"), -1);
  EXPECT_FALSE(std::filesystem::exists(documents().parent_path() / "escape.txt"));
}

TEST_F(LibraryTest, DeleteAndCleanReportOnTheDebugOutput) {
  app->lib.writeText("deal/a.json", "1");
  app->lib.writeText("deal/b.json", "2");
  testing::internal::CaptureStderr();
  app->lib.deleteDocument("missing.txt");
  app->lib.cleanDirectory("deal");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("deleteDocument: file does not exist"), std::string::npos);
  EXPECT_NE(out.find("Found file: a.json"), std::string::npos);
  // The direct call found no file, so this message can only come from cleanDirectory removing its
  // files.
  EXPECT_NE(out.find("deleteDocument: file removed"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(documents() / "deal"));
  EXPECT_THROW(app->lib.createDirectory(""), ProgrammingError);
  EXPECT_THROW(app->lib.deleteDocument(""), ProgrammingError);
}

TEST_F(LibraryTest, ModalSwallowsTapsAndOneHideEndsIt) {
  int below = 0;
  auto button = rt.display.newRect(nullptr, 0, 0, 640, 1136);
  auto tapped = button->addTapListener([&](const platform::TapEvent&) { ++below; return true; });
  app->lib.showModal();
  // Shows do not add up: the single hideModal below ends both.
  app->lib.showModal();
  for (auto [x, y] : {std::pair{5.f, 5.f}, {320.f, 568.f}, {630.f, 1130.f}}) {
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
  }
  EXPECT_EQ(below, 0);
  app->lib.hideModal();
  clock.advance(100);
  // A show 100 ms into the fade neither cancels it nor starts a new modal, so 200 ms later the
  // modal is gone.
  app->lib.showModal();  // during the fade: nothing
  EXPECT_TRUE(app->lib.modalShowing());
  clock.advance(200);
  EXPECT_FALSE(app->lib.modalShowing());
  rt.pointerDown(5, 5);
  rt.pointerUp(5, 5);
  EXPECT_EQ(below, 1);
}

TEST_F(LibraryTest, ModalPanelGrowsFromAFifthWithOvershoot) {
  app->lib.showModal();
  auto g = std::static_pointer_cast<platform::Group>(app->lib.loadingModalGroup()->child(1));
  EXPECT_FLOAT_EQ(g->xScale, 0.2f);
  float peak = 0;
  // The peak is kept over all the frames because the overshoot is over by the last one, where the
  // scale is back at 1.
  for (int i = 0; i < 20; ++i) {
    clock.frame();
    peak = std::max(peak, g->xScale);
  }
  EXPECT_GT(peak, 1.0f);
  EXPECT_FLOAT_EQ(g->xScale, 1.0f);
  const auto b = g->contentBounds();
  EXPECT_NEAR((b.xMin + b.xMax) / 2, 320, 0.5);
}
