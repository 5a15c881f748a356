#include <gtest/gtest.h>

#include <fstream>

#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using RuntimeTest = RuntimeFixture;

// A still screen needs no drawing and no frames until its next timer; a spinner step damages
// only the spinner's area, and input that changes nothing on screen draws nothing.
TEST_F(RuntimeTest, StillScreenSleepsAndSpinnerStepsDamageOnlyTheSpinner) {
  rt.display.newRect(nullptr, 0, 0, 640, 1136);
  Canvas canvas(640, 1136);
  EXPECT_TRUE(canvas.paint(rt).full);
  clock.advance(100);
  EXPECT_FALSE(rt.dirty());
  EXPECT_FALSE(rt.nextWake().has_value());
  auto timer = rt.timers.performWithDelay(5000, [](const Timers::Fired&) {});
  ASSERT_TRUE(rt.nextWake().has_value());
  EXPECT_NEAR(*rt.nextWake(), rt.appMillis() + 5000, 20);

  auto spinner = rt.display.newSpinner(nullptr, 270, 518, 100, 100);
  spinner->start();
  rt.markDirty();
  canvas.paint(rt);
  EXPECT_LE(*rt.nextWake(), rt.appMillis() + Spinner::kStepMs);
  clock.advance(100);
  ASSERT_TRUE(rt.dirty());
  const Damage d = canvas.paint(rt);
  EXPECT_FALSE(d.full);
  ASSERT_EQ(d.areas.size(), 1u);
  EXPECT_GE(d.areas[0].xMin, 268);
  EXPECT_LE(d.areas[0].xMax, 372);
  rt.pointerDown(5, 5);
  EXPECT_TRUE(rt.dirty());
  EXPECT_TRUE(canvas.paint(rt).empty());
}

// Each change of state is told once; behind another window the game runs on, in the background
// its clock stands still.
TEST_F(RuntimeTest, SystemEventsComeOncePerChangeAndOnlySuspensionStopsTheClock) {
  std::vector<SystemEvent> heard;
  auto listening = rt.addSystemListener([&heard](SystemEvent e) { heard.push_back(e); });
  rt.loseFocus();
  rt.loseFocus();
  double before = rt.appMillis();
  clock.advance(1000);
  EXPECT_NEAR(rt.appMillis() - before, 1000, 20) << "behind another window";
  rt.gainFocus();
  rt.suspend();
  rt.suspend();
  before = rt.appMillis();
  clock.advance(1000);
  EXPECT_EQ(rt.appMillis(), before) << "in the background";
  rt.resume();
  rt.resume();
  rt.gainFocus();
  EXPECT_EQ(heard, (std::vector<SystemEvent>{SystemEvent::FocusLost, SystemEvent::FocusGained, SystemEvent::Suspend,
                                            SystemEvent::Resume}));
}

// Headless, a real answer in flight holds the virtual clock to the wall clock while the game
// runs; in the background nothing is delivered, so a day away passes without waiting for it.
TEST_F(RuntimeTest, InTheBackgroundTheHeadlessClockDoesNotWaitForAnAnswer) {
  struct Slow : HttpTransport {
    int waits = 0;
    HttpHandle send(HttpRequest, HttpCallback) override { return 1; }
    void cancel(HttpHandle) override {}
    void pump(double) override {}
    std::size_t inFlight() const override { return 1; }
    bool realTime() const override { return true; }
    void wait(int) override { ++waits; }
  };
  auto transport = std::make_unique<Slow>();
  Slow& slow = *transport;
  rt.setHttp(std::move(transport));
  rt.suspend();
  clock.advance(24.0 * 60 * 60 * 1000);
  EXPECT_EQ(slow.waits, 0);
  rt.resume();
  clock.advance(100);
  EXPECT_GT(slow.waits, 0) << "awake, it keeps pace with the answer";
}

// The window's remembered size goes into the settings file beside what the player wrote there,
// and comes back only as two positive whole numbers.
TEST_F(RuntimeTest, TheSettingsFileRemembersTheWindowSizeAndKeepsTheRest) {
  const auto file = dir.path() / "config" / "settings.json";
  ASSERT_TRUE(Settings::remember(file, "window_size", {{"width", 500}, {"height", 900}}));
  Settings s;
  s.applyJson(nlohmann::json::parse(*Files::read(file)));
  EXPECT_EQ(s.windowSize, (std::pair{500, 900}));

  std::ofstream(file) << R"({"debug": true, "window_size": {"width": 1, "height": 2}})";
  ASSERT_TRUE(Settings::remember(file, "window_size", {{"width", 720}, {"height", 1280}}));
  const auto kept = nlohmann::json::parse(*Files::read(file));
  EXPECT_EQ(kept["debug"], true);
  EXPECT_EQ(kept["window_size"], (nlohmann::json{{"width", 720}, {"height", 1280}}));

  std::ofstream(file) << "{not json";
  EXPECT_FALSE(Settings::remember(file, "window_size", {{"width", 720}, {"height", 1280}}));
  EXPECT_EQ(*Files::read(file), "{not json");

  for (const char* bad : {R"({"width": 0, "height": 900})", R"({"width": "500", "height": 900})", R"([500, 900])",
                          R"({"width": 500.5, "height": 900})"}) {
    Settings t;
    t.applyJson({{"window_size", nlohmann::json::parse(bad)}});
    EXPECT_FALSE(t.windowSize.has_value()) << bad;
  }
}

// The services' credentials come from the build's settings in the resource directory, which the
// player's file may override; a project number that is not text is refused with a clear message.
TEST_F(RuntimeTest, TheBuildsSettingsCarryTheCredentialsAndThePlayersFileComesOnTop) {
  const auto resources = dir.path() / "resources";
  const auto config = dir.path() / "config";
  std::filesystem::create_directories(resources);
  std::filesystem::create_directories(config / "solvane");
  std::ofstream(resources / "settings.json")
      << R"({"push_app_key": "k-1", "push_sender_id": "123", "analytics_keys": {"Android": "A1", "iPhone OS": "I1"}})";
  std::ofstream(config / "solvane" / "settings.json") << R"({"push_sender_id": "456"})";
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = old ? old : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const Settings s = Settings::defaults(resources, dir.path());
  if (old) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(s.pushAppKey, "k-1");
  EXPECT_EQ(s.pushSenderId, "456");
  EXPECT_EQ(s.analyticsKeys, (std::map<std::string, std::string>{{"Android", "A1"}, {"iPhone OS", "I1"}}));

  const struct {
    const char* json;
    const char* error;
  } refused[] = {{R"({"push_sender_id": 418265930174})", "push_sender_id must be text"},
                 {R"({"push_app_key": null})", "push_app_key must be text"},
                 {R"({"analytics_keys": ["A1"]})", "analytics_keys must map platform names to keys"},
                 {R"({"analytics_keys": {"Android": 7}})", "analytics_keys: the key of Android must be text"}};
  for (const auto& r : refused) {
    Settings t;
    try {
      t.applyJson(nlohmann::json::parse(r.json));
      ADD_FAILURE() << r.json << " was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), r.error);
    }
  }
}

// Switches for tests and scripts are refused outside a headless run, so a player never meets them.
TEST(CommandLineTest, HeadlessOnlySwitchesNeedHeadless) {
  for (const char* option : {"--ads-fail", "--screenshot"}) {
    SCOPED_TRACE(option);
    platform::Settings s;
    std::vector<std::string> args{option};
    if (std::string(option) == "--screenshot") args.push_back("x.png");
    const auto error = platform::parseCommandLine(s, args);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, std::string(option) + " needs --headless");
  }
  platform::Settings s;
  EXPECT_FALSE(platform::parseCommandLine(s, {"--headless", "--ads-fail"}));
  EXPECT_TRUE(s.adsFail);
}
