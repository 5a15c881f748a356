/*
 * Starts the whole app through run() and checks what the start leaves behind: the temporary
 * folder, the first scene with its modal, the saved record and the registration calls. Where a
 * test depends on server answers, it installs a scripted transport before run(), since requests
 * begin there. Time then moves only as the test advances the virtual clock or the script driver
 * waits.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ScriptDriver.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

using EntryTest = AppFixture;

TEST_F(EntryTest, TemporaryFilesGoFoldersStay) {
  const auto tmp = settings.temporary;
  std::ofstream(tmp / "old.json") << "{}";
  std::ofstream(tmp / "x.png") << "";
  std::filesystem::create_directories(tmp / "keep");
  std::ofstream(tmp / "keep" / "inner.txt") << "kept";
  app->run();
  EXPECT_FALSE(std::filesystem::exists(tmp / "old.json"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "x.png"));
  EXPECT_TRUE(std::filesystem::exists(tmp / "keep" / "inner.txt"));
}

TEST_F(EntryTest, StartSceneShowsItsPictureAndModalAndWritesTheRecord) {
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([&](const platform::HttpRequest&) {
    platform::HttpResponse a;
    a.status = 200;
    a.isError = false;
    a.body = "[]";
    return std::pair{a, 10.0};
  }));
  app->run();
  clock.advance(50);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.start");
  EXPECT_TRUE(app->lib.modalShowing());
  EXPECT_EQ(json::parse(*app->lib.readText("playerInfo.txt"))["storyPhase"], 1);
  // The veil swallows taps; nothing of the start view reacts to them.
  platform::ScriptDriver driver(rt, clock);
  ASSERT_FALSE(driver.load("wait 500\ntap 320 900\nexpect-scene Controller.start\nshot " +
                           (dir.path() / "start.png").string()));
  const auto err = driver.run();
  // The streamed *err is evaluated only when the check fails, which is when err holds a value.
  EXPECT_FALSE(err.has_value()) << *err;
  std::ifstream png(dir.path() / "start.png", std::ios::binary);
  // A PNG opens with an 8-byte signature whose bytes 1 to 3 spell PNG, and its width is a
  // big-endian number in bytes 16 to 19.
  char head[24] = {};
  png.read(head, sizeof head);
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
  // The low two bytes are enough for 640, which is 2 * 256 + 128. Without the unsigned casts, 128
  // could turn negative where char is signed and spoil the result.
  const auto width = (static_cast<unsigned char>(head[18]) << 8) | static_cast<unsigned char>(head[19]);
  EXPECT_EQ(width, 640);
}

TEST_F(EntryTest, AGivenUpRegistrationIsTriedAgainAfterTheAlert) {
  app->config.urlBase = "http://127.0.0.1:9/side/ternoka/solvane/";
  int registrations = 0;
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([&](const platform::HttpRequest& r) {
    if (r.url.ends_with("user/register.php")) ++registrations;
    platform::HttpResponse a;
    // Only res.php succeeds, so each registration fails with a 500 and is tried again.
    a.status = r.url.ends_with("res.php") ? 200 : 500;
    a.body = "[]";
    a.isError = false;
    return std::pair{a, 10.0};
  }));
  app->run();
  // The 70 virtual seconds cover all ten tries and the alert that follows; answering it sets off
  // the eleventh.
  clock.advance(70000);
  EXPECT_EQ(registrations, 10);
  ASSERT_EQ(rt.native.topAlertTitle(), "通信エラー");
  rt.native.answerAlert(1);
  clock.advance(100);
  EXPECT_EQ(registrations, 11);
  EXPECT_TRUE(app->lib.modalShowing());
}
