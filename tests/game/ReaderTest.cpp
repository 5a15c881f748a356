#include <gtest/gtest.h>

#include <fstream>

#include "Model/reading_log.hpp"
#include "platform/ScriptDriver.hpp"
#include "support/Fixture.hpp"
#include "support/Screen.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {
// A story row: stage, short story, speaker, text, and the staging positions.
json row(int stage, int ss, const std::string& text, int effect = 0, const std::string& bg = "1") {
  return json::array({0, stage, ss, "湊", text, bg, "1", "", "", effect, "", "1"});
}

json entry(int id) {
  json options = json::array();
  for (int i = 1; i <= 3; ++i) {
    json branch = {{"name", {"湊", "湊", "湊"}},
                   {"story", {"b" + std::to_string(i) + "-1", "b2", "b3"}},
                   {"image", json::array({json::object(), json::object(), json::object()})}};
    if (i == 2) branch["response"] = 2;
    options.push_back({{"action", "option " + std::to_string(i)}, {"additional_data", branch}});
  }
  return {{"id", id}, {"select", options}};
}
}  // namespace

// The story reader against a scripted server holding `rows` and `entries`.
struct ReaderTest : AppFixture {
  json rows = json::array(), entries = json::array();
  platform::ScriptDriver driver{rt, clock};

  void SetUp() override {
    // The ad settings have come: shows are recorded at once.
    app->ads.initialised = true;
    app->config.urlBase = "http://127.0.0.1:9/side/ternoka/solvane/";
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
      platform::HttpResponse a;
      a.status = 200;
      a.isError = false;
      a.body = r.url.ends_with("story.php") ? rows.dump() : r.url.ends_with("select_action.php") ? entries.dump() : "{}";
      return std::pair{a, 10.0};
    }));
    app->sceneFlow.makeScene("Controller.album");
    app->playerInfo.init();
    app->playerInfo.playerInfoData.update({{"tutorial", 8}, {"prologue", 1}});
  }
  void enter(const json& params) {
    app->sceneFlow.changeScene("Controller.screen", {0, params});
    clock.advance(200);
  }
  std::optional<std::string> play(const std::string& script) {
    if (auto err = driver.load(script, "reader")) return err;
    return driver.run();
  }
  // Plays a script that must run through.
  void run(const std::string& script) {
    const auto err = play(script);
    ASSERT_FALSE(err.has_value()) << *err << " (scene " << app->sceneFlow.currentSceneName() << ", "
                                  << lines() << " lines)";
  }
  // The number of the line on screen, written out or not (0 when none).
  int lineOnScreen() const {
    for (const char* v : {"popup", "next"})
      if (auto o = platform::findByValue(rt.display.stagePtr(), v)) return o->params.get<int>();
    return 0;
  }
  int lines() const { return static_cast<int>(app->screen_model.story.size()); }
  const json& record() const { return app->playerInfo.playerInfoData; }
  // Taps through the reading until the scene changes (or the ending picture shows).
  void readToEnd() {
    const auto err = play(
        "repeat 400\n  tapvalue? popup\n  tapvalue? next\n  tapvalue? ended\n  until-scene Controller.play\n"
        "  until-scene Controller.album\n  wait 100\nend\n");
    ASSERT_FALSE(err.has_value()) << *err;
  }
};

TEST_F(ReaderTest, ATapWritesTheLineOutAndTheNextTapShowsTheNextLine) {
  rows = json::array({row(3, 1, "あいうえおかきくけこ"), row(3, 1, "second")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}});
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  ASSERT_EQ(lines(), 2);
  EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "next"));
  run("tapvalue popup");
  EXPECT_TRUE(platform::findByValue(rt.display.stagePtr(), "next"));  // written out at once
  run("tapvalue next\nwait 50");
  EXPECT_TRUE(platform::findByValue(rt.display.stagePtr(), "popup"));
  EXPECT_EQ(lineOnScreen(), 2);
}

// A line written out and waiting for its tap: only the blinking "next" marker changes, a step
// every tenth of a second, and nothing else is drawn nor wakes the screen in between.
TEST_F(ReaderTest, AWaitingLineDrawsOnlyItsMarkerAFewTimesASecond) {
  rows = json::array({row(3, 1, "あいうえお"), row(3, 1, "second")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}});
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  run("tapvalue? popup\nwait 100");
  platform::Canvas canvas(static_cast<int>(app->config.W), static_cast<int>(app->config.H));
  canvas.paint(rt);
  // The marker: 40 × 40 round (W - 50, H - 170).
  const platform::Bounds marker{app->config.W - 72, app->config.H - 192, app->config.W - 28, app->config.H - 148};
  int drawn = 0, woken = 0;
  double wake = rt.appMillis();
  for (int i = 0; i < 120; ++i) {  // 2 s
    clock.frame();
    if (rt.appMillis() < wake) continue;  // the window sleeps through this frame
    ++woken;
    const platform::Damage d = canvas.paint(rt);
    ASSERT_FALSE(d.full);
    for (const platform::Bounds& a : d.areas) {
      EXPECT_GE(a.xMin, marker.xMin);
      EXPECT_GE(a.yMin, marker.yMin);
      EXPECT_LE(a.xMax, marker.xMax);
      EXPECT_LE(a.yMax, marker.yMax);
    }
    drawn += d.empty() ? 0 : 1;
    wake = rt.nextWake().value_or(1e18);
  }
  EXPECT_GE(drawn, 16);
  EXPECT_LE(drawn, 21);
  EXPECT_LE(woken, 22);
}

// Drawn only where it changed, the reader shows what a whole drawing shows: the marker blinking,
// then the next line coming in character by character.
TEST_F(ReaderTest, DrawnInPartsTheReaderIsTheSameAsDrawnWhole) {
  rows = json::array({row(3, 1, "二日目の一時間目は、数学。"), row(3, 1, "先生の声が遠くに聞こえる。", 0, "2")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}});
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  run("tapvalue popup\nwait 100");
  platform::Canvas parts(static_cast<int>(app->config.W), static_cast<int>(app->config.H));
  parts.paint(rt);
  EXPECT_EQ(testing_support::partsDifferFromWhole(rt, clock, parts, 1200, 4), "");
  run("tapvalue next");
  EXPECT_EQ(testing_support::partsDifferFromWhole(rt, clock, parts, 800, 2), "");
}

TEST_F(ReaderTest, AFadeInLineSwallowsTapsForThreeSeconds) {
  rows = json::array({row(3, 1, "first"), row(3, 1, "faded", 1), row(3, 1, "third")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}});
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  run("tapvalue? popup\ntapvalue next\nwait 2000\ntap 320 400\ntap 320 400");
  EXPECT_EQ(lineOnScreen(), 2);
  run("wait 1200\ntapvalue? popup\ntapvalue next\nwait 50");
  EXPECT_EQ(lineOnScreen(), 3);
}

TEST_F(ReaderTest, AConfirmedChoiceIsSplicedAfterTheChoicePoint) {
  for (int i = 1; i <= 12; ++i) rows.push_back(row(3, 2, "line " + std::to_string(i), i == 5 ? -1 : 0));
  entries = json::array({entry(4), entry(7)});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 2}, {"selected", 7}});
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  run("repeat 4\n  tapvalue? popup\n  tapvalue next\nend\nwait 300\nshot " + (dir.path() / "choice.png").string() +
      "\ntapvalue select1\nwait 600\ntapvalue no\nwait 300\ntapvalue select2\nwait 600\nshot " +
      (dir.path() / "confirm.png").string() + "\ntapvalue yes\nwait 400");
  ASSERT_EQ(lines(), 15);
  EXPECT_EQ(app->screen_model.story[4], "line 5");
  EXPECT_EQ(app->screen_model.story[5], "b2-1");
  EXPECT_EQ(app->screen_model.story[8], "line 6");
  EXPECT_EQ(record()["response"], 2);
  EXPECT_EQ(record()["selected"], 8);
  EXPECT_EQ(lineOnScreen(), 6);
}

TEST_F(ReaderTest, AChoicePointWithoutAnEntryReadsAsAnOrdinaryLine) {
  rows = json::array({row(3, 1, "one"), row(3, 1, "two", -1), row(3, 1, "three")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}, {"selected", 40}});
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  readToEnd();
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.play");
  EXPECT_EQ(record()["selected"], 40);
  EXPECT_EQ(record()["shortStory"], 2);
}

TEST_F(ReaderTest, AReReadingClearsTheResponseAndLeavesProgress) {
  rows = json::array({row(2, 4, "one"), row(2, 4, "two")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 5}, {"shortStory", 3}, {"response", 1}, {"selected", 9}});
  enter({{"id", 2}, {"ss_id", 4}, {"epilogue", false}});
  readToEnd();
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.album");
  EXPECT_FALSE(record().contains("response"));
  EXPECT_EQ(record()["storyPhase"], 5);
  EXPECT_EQ(record()["shortStory"], 3);
  EXPECT_EQ(record()["selected"], 9);
}

TEST_F(ReaderTest, TheLastShortStoryOfStageThirteenLeadsToTheEndingStage) {
  rows = json::array({row(13, 10, "the end of spring")});
  app->lib.writeText("still_data.txt", json::array({{{"id", 1}, {"story_id", 13}, {"unlock", 0}}}).dump());
  app->playerInfo.playerInfoData.update({{"storyPhase", 13}, {"shortStory", 10}});
  enter({{"play", true}, {"id", 13}, {"epilogue", false}});
  readToEnd();
  EXPECT_EQ(record()["storyPhase"], 14);
  EXPECT_EQ(record()["shortStory"], 1);
  EXPECT_EQ(rt.native.topAlertTitle(), "☆スチルGET☆");
  EXPECT_EQ(json::parse(*app->lib.readText("still_data.txt"))[0]["unlock"], 1);
  const json stages = json::parse(*app->lib.readText("story_data.txt"));
  EXPECT_EQ(stages[14]["unlock"], 1);  // the ending stage's chapter opened
  EXPECT_GE(stages[14]["ss_id"].get<int>(), 1);
}

TEST_F(ReaderTest, TheEndingEndsTheLapWithItsBonusOnce) {
  rows = json::array({row(14, 10, "fin")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 14}, {"shortStory", 10}, {"strength", 50000}, {"lap", 1}});
  enter({{"play", true}, {"id", 14}, {"epilogue", false}});
  run("tapvalue? popup\ntapvalue next\nwait 1500\nshot " + (dir.path() / "ending.png").string());
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  EXPECT_EQ(record()["storyPhase"], 14);  // the ending stage waits for the picture's tap
  run("tapvalue ended\nwait 100");
  const json saved = json::parse(*app->lib.readText("playerInfo.txt"));
  for (const json& r : {record(), saved}) {
    EXPECT_EQ(r["lap"], 2);
    EXPECT_EQ(r["iab_exp"], 2);
    EXPECT_EQ(r["storyPhase"], 1);
    EXPECT_EQ(r["strength"], 0);
  }
  EXPECT_EQ(rt.native.topAlertTitle(), "☆クリアボーナス☆");
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.play");
}

TEST_F(ReaderTest, RowsFromOutsideNeverReachOutsideThePictureFolders) {
  rows = json::array({json::array({1, 3, 1, nullptr, 42, "../../etc", "../x", "a/b", "..", "fade", 5, "1"}),
                      json::array({2, 3, 1}), json::array({3, 3, 1, "湊", "ok", 2, "1", "", "letter", "1", "", 2}),
                      json::array({4, 3, 1, "湊", "last", json::object(), json::array(), "", "", -1, "", "x/y"})});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}});
  testing::internal::CaptureStderr();
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  readToEnd();
  const std::string debug = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.play");
  EXPECT_NE(debug.find("bad picture name"), std::string::npos);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".."), std::string::npos) << entry.path();
}

TEST_F(ReaderTest, TheNamingPanelIsNeverCoveredByTheLoadingModal) {
  // A slow registration: the start scene's modal is gone before the reader comes.
  app->playerInfo.playerInfoData["tutorial"] = 0;
  enter(nullptr);
  clock.advance(300);
  EXPECT_FALSE(app->lib.modalShowing());
  run("tapvalue save\nexpect-alert ☆名前変更☆\n");
}

TEST_F(ReaderTest, AReturningPlayersReaderGoesHomeWithoutLeavingItsModal) {
  // The reader is a returning player's first scene: it goes straight on to home.
  enter(nullptr);
  clock.advance(300);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.play");
  EXPECT_FALSE(app->lib.modalShowing());
}

TEST_F(ReaderTest, TheNamePlateShowsWholeAboveTheWindowWithTheNameOnItsMiddle) {
  rows = json::array({row(3, 1, "text")});
  app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}});
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  run("tapvalue? popup");
  const testing_support::Screen screen(clock, dir.path());
  ASSERT_TRUE(screen.ok());
  const int H = static_cast<int>(app->config.H);
  // The plate's rose pill, looked for down a column clear of the name, around where it sits.
  auto rose = [](platform::Color c) { return c.r > 200 && c.r - c.g > 50 && c.b < 200; };
  int pillTop = H, pillBottom = -1;
  for (int y = H - 440; y < H - 300; ++y)
    if (rose(screen.at(130, y))) pillTop = std::min(pillTop, y), pillBottom = std::max(pillBottom, y);
  EXPECT_GE(pillBottom - pillTop + 1, 42) << "the pill (44 high) shows whole, not behind the window";
  // The name's dark ink on the pill, centred on it.
  auto ink = [](platform::Color c) { return c.r < 110 && c.g < 110 && c.b < 110; };
  const auto columns = screen.inkColumns(90, 330, pillTop, pillBottom + 1, ink);
  ASSERT_TRUE(columns);
  EXPECT_NEAR((columns->first + columns->last) / 2.0, 210, 2);
  int inkTop = H, inkBottom = -1;
  for (int y = pillTop; y <= pillBottom; ++y)
    if (screen.inkColumns(columns->first, columns->last + 1, y, y + 1, ink))
      inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
  EXPECT_NEAR((inkTop + inkBottom) / 2.0, (pillTop + pillBottom) / 2.0, 3);
}

// Reading comforts: the backlog, auto-advance and the skip of lines read before.
struct ReadingComfortsTest : ReaderTest {
  // Rows 101, 102, … of stage 3, short story 1; a choice point where `effects` says -1.
  void story(int count, std::initializer_list<int> choices = {}) {
    for (int i = 1; i <= count; ++i) {
      json r = row(3, 1, "行" + std::to_string(i), std::find(choices.begin(), choices.end(), i) != choices.end() ? -1 : 0);
      r[0] = 100 + i;
      rows.push_back(r);
    }
    app->playerInfo.playerInfoData.update({{"storyPhase", 3}, {"shortStory", 1}, {"selected", 4}});
    enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  }
  bool shows(const std::string& text) const { return testing_support::findText(rt.display.stagePtr(), text) != nullptr; }
  bool backlogOpen() const { return shows("バックログ"); }
  std::string readFile() const {
    std::ifstream in(documents() / "read_lines.json");
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(ReadingComfortsTest, TheBacklogOpensListsTheLinesReadAndCloses) {
  story(4);
  run("repeat 3\n  tapvalue? popup\n  tapvalue next\n  wait 50\nend");
  ASSERT_EQ(lineOnScreen(), 4);
  struct Case {
    const char *open, *close;
  } cases[] = {{"wheel 1", "key escape"}, {"key b", "tap 320 40"}, {"tapvalue backlog", "wheel -1"},
               {"wheel 1", "key b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.open) + " / " + c.close);
    run(c.open);
    ASSERT_TRUE(backlogOpen());
    EXPECT_TRUE(shows("行1"));  // a line no longer on screen
    // Keys and taps while it is open read nothing on.
    run("key space\nkey enter\ntap 320 600");
    EXPECT_EQ(lineOnScreen(), 4);
    run(c.close);
    EXPECT_FALSE(backlogOpen());
  }
  run("key space\nkey space\nwait 50");  // written out, then on to the end
  EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "popup"));
}

TEST_F(ReadingComfortsTest, TheBacklogKeepsTheLastLinesOfTheRun) {
  game::backlog_model log;
  for (int i = 1; i <= 250; ++i) log.add("湊", std::to_string(i));
  ASSERT_EQ(log.lines().size(), game::backlog_model::kKept);
  EXPECT_EQ(log.lines().front().text, "51");
  EXPECT_EQ(log.lines().back().text, "250");
}

TEST_F(ReadingComfortsTest, AutoAdvanceWaitsLongerForLongerLines) {
  story(3);
  run("tapvalue auto");
  // "行1" is two characters: written out in a few frames, then 1.2 s + 2 × 80 ms.
  run("wait 1300");
  EXPECT_EQ(lineOnScreen(), 1);
  run("wait 200");
  EXPECT_EQ(lineOnScreen(), 2);
  run("key a\nwait 5000");  // off again: the line waits for the player
  EXPECT_EQ(lineOnScreen(), 2);
}

TEST_F(ReadingComfortsTest, SkipRunsOverLinesReadBeforeAndStopsAtAnUnreadOne) {
  story(6);
  run("repeat 2\n  tapvalue? popup\n  tapvalue next\n  wait 50\nend");  // lines 1–3 shown
  app->sceneFlow.changeScene("Controller.album", {0, {{"type", "story"}}});
  clock.advance(500);
  EXPECT_NE(readFile().find("103"), std::string::npos);
  EXPECT_EQ(readFile().find("104"), std::string::npos);
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  run("key s\nwait 1000");
  EXPECT_EQ(lineOnScreen(), 4);  // the first line not read before
  run("wait 3000");
  EXPECT_EQ(lineOnScreen(), 4);  // the skip stopped there
}

TEST_F(ReadingComfortsTest, AChoiceStopsTheSkipAndAutoWaitsForIt) {
  entries = json::array({entry(4)});
  story(5, {3});
  run("repeat 2\n  tapvalue? popup\n  tapvalue next\n  wait 50\nend\nwait 300");
  ASSERT_TRUE(platform::findByValue(rt.display.stagePtr(), "select1"));  // line 3, read, offers its choice
  app->sceneFlow.changeScene("Controller.album", {0, {{"type", "story"}}});
  clock.advance(500);
  enter({{"play", true}, {"id", 3}, {"epilogue", false}});
  run("tapvalue auto\ntapvalue skip\nwait 2000");
  EXPECT_EQ(lineOnScreen(), 3);
  run("key s\nwait 5000");  // auto does not read past an open choice, nor do keys reach the reader
  EXPECT_EQ(lineOnScreen(), 3);
  run("tapvalue select1\nwait 600\ntapvalue yes\nwait 400");
  EXPECT_EQ(lineOnScreen(), 4);
  run("wait 2000");  // auto goes on after the choice
  EXPECT_EQ(lineOnScreen(), 5);
}

TEST_F(ReadingComfortsTest, ADamagedReadLinesFileIsKeptAsideAndNothingCountsAsRead) {
  {
    std::ofstream(documents() / "read_lines.json") << "{\"rows\": [101, 102";
  }
  story(3);
  // The line on screen counts as read; the next one, though in the damaged file, does not.
  run("key s\nwait 1000");
  EXPECT_EQ(lineOnScreen(), 2);
  EXPECT_TRUE(std::filesystem::exists(documents() / "read_lines.json.bad"));
  run("suspend");
  EXPECT_EQ(json::parse(readFile())["rows"], json::array({101, 102}));
}

// The file is rewritten whole, so not at every line: what was read is written when the game goes
// to the background (where it may be ended) and when the reading is left.
TEST_F(ReadingComfortsTest, TheLinesReadAreWrittenInTheBackgroundAndOnLeavingNotPerLine) {
  story(5);
  run("repeat 2\n  tapvalue? popup\n  tapvalue next\n  wait 50\nend");
  EXPECT_FALSE(std::filesystem::exists(documents() / "read_lines.json"));
  run("suspend");
  EXPECT_EQ(json::parse(readFile())["rows"], json::array({101, 102, 103}));
  run("resume\ntapvalue? popup\ntapvalue next\nwait 50");
  app->sceneFlow.changeScene("Controller.album", {0, {{"type", "story"}}});
  clock.advance(500);
  EXPECT_EQ(json::parse(readFile())["rows"], json::array({101, 102, 103, 104}));
}

TEST_F(ReadingComfortsTest, TheSettingsStepTheVolumesLiveAndKeepThemInTheirFile) {
  story(2);
  auto& audio = static_cast<platform::RecordingAudio&>(rt.audio());
  const auto loop = app->sound.loopPlayer;
  ASSERT_NE(loop, 0u);
  EXPECT_DOUBLE_EQ(audio.volumeOf(loop), 0.7);  // the music's default
  run("key o");
  ASSERT_TRUE(shows("オート速度"));
  // Music 7 → 5; voices stop at 10; the auto speed 3 → 5 and no further.
  run("tapvalue music-\ntapvalue music-\ntapvalue voices+\nrepeat 3\n  tapvalue auto_speed+\nend");
  EXPECT_DOUBLE_EQ(audio.volumeOf(loop), 0.5);
  const json saved = json::parse(std::ifstream(documents() / "reader_settings.json"));
  EXPECT_EQ(saved, (json{{"music", 5}, {"effects", 8}, {"voices", 10}, {"auto_speed", 5}}));
  run("key escape");
  EXPECT_FALSE(shows("オート速度"));
  run("tapvalue settings\ntap 320 40");  // a tap beside the panel closes it too
  EXPECT_FALSE(shows("オート速度"));
  EXPECT_EQ(lineOnScreen(), 1);

  // The next start reads them back; values from outside are brought into range, a damaged file
  // is kept aside.
  struct Case {
    const char* file;
    int music, autoSpeed;
    bool keptAside;
  } cases[] = {{R"({"music": 5, "auto_speed": 5})", 5, 5, false},
               {R"({"music": 40, "auto_speed": -3, "voices": "loud"})", 10, 1, false},
               {"{\"music\": ", 7, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove(documents() / "reader_settings.json.bad");
    std::ofstream(documents() / "reader_settings.json") << c.file;
    reader_settings settings(app->lib);
    settings.load();
    EXPECT_EQ(settings.music, c.music);
    EXPECT_EQ(settings.autoSpeed, c.autoSpeed);
    EXPECT_EQ(settings.voices, 10);
    EXPECT_EQ(std::filesystem::exists(documents() / "reader_settings.json.bad"), c.keptAside);
  }
}
