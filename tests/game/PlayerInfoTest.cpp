/*
 * Checks how the player record is loaded, normalised, saved and restarted, and that GameConfig's
 * stage lookups stay in range. A test puts raw text into playerInfo.txt with store(), calls init()
 * or load(), then compares playerInfoData in memory with the file as file() parses it anew. A
 * record that is damaged is copied to a .bad file before its repaired form or the defaults are
 * written. The fixture also records the names of the events playerInfo sends, which show what a
 * save announced.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Module/fatal.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

struct PlayerInfoTest : AppFixture {
  std::vector<std::string> events;
  Listener listener = makeListener([this](const Event& e) { events.push_back(e.name); });
  void SetUp() override { app->playerInfo.addEventListener(listener); }
  // Reads the disk on every call, so it shows what was saved and not what memory holds. The file
  // must exist and hold valid JSON.
  json file() { return json::parse(*app->lib.readText("playerInfo.txt")); }
  void store(const std::string& text) { ASSERT_EQ(app->lib.writeText("playerInfo.txt", text), 0); }
};

TEST_F(PlayerInfoTest, FirstStartWritesEveryDefault) {
  app->playerInfo.init();
  const json expected = {
      {"login_time", 0},    {"strength", 0},      {"strength_limit", 100}, {"potionLimit", 20}, {"storyPhase", 1},
      {"shortStory", 1},    {"prologue", 0},      {"twitter", 0},          {"review", 0},       {"tutorial", 0},
      {"login_num", 0},     {"level", 1},         {"lap", 1},              {"share_date", 0},   {"is_share", 1},
      {"charge_diff", 1800}, {"chargeShare", 0},  {"roulette_diff", 300},  {"roulette_time", 0}, {"rarity", 0},
      {"exp_num", 0},       {"iab_exp", 1},       {"iab_rare", 1},         {"love_point", 0},   {"mission", 1},
      {"selected", 1},      {"ticket", 0},        {"sub_ticket", 0},       {"ticket_date", 0},  {"first_name", "美咲"},
      {"last_name", "青葉"}, {"happy_end", 0},    {"super_happy_end", 0}};
  EXPECT_EQ(file(), expected);
  EXPECT_EQ(app->playerInfo.playerInfoData, expected);
}

TEST_F(PlayerInfoTest, NormalisationOfStoredValues) {
  // Covers one kind of value per field. Numeric text becomes a number, with blanks around it
  // ignored; other text, "inf", "nan" and a boolean fall back to the default. A null and an
  // unknown key are dropped, while potion and recoveryTime are kept although the first-start
  // record lacks them.
  store(R"({"storyPhase":"3","shortStory":"x","strength":"  12 ","love_point":true,"lap":"inf","level":"nan",
            "ticket":0,"first_name":"花子","last_name":42,"potion":"7","recoveryTime":1.5,"response":null,
            "beganTime":"1700000000","unknown":1})");
  app->playerInfo.init();
  const json& d = app->playerInfo.playerInfoData;
  EXPECT_EQ(d["storyPhase"], 3);
  EXPECT_EQ(d["shortStory"], 1);
  EXPECT_EQ(d["strength"], 12);
  EXPECT_EQ(d["love_point"], 0);
  EXPECT_EQ(d["lap"], 1);
  EXPECT_EQ(d["level"], 1);
  EXPECT_EQ(d["ticket"], 0);
  EXPECT_EQ(d["first_name"], "花子");
  EXPECT_EQ(d["last_name"], "青葉") << "a name that is not text falls back";
  EXPECT_EQ(d["potion"], 7);
  EXPECT_EQ(d["recoveryTime"], 1.5);
  EXPECT_FALSE(d.contains("response"));
  EXPECT_EQ(d["beganTime"], "1700000000");
  EXPECT_FALSE(d.contains("unknown"));
  EXPECT_FALSE(file().contains("unknown"));
  EXPECT_TRUE(app->lib.readText("playerInfo.txt.bad")) << "the record as it was, with its damaged fields";
}

TEST_F(PlayerInfoTest, TheFirstStartTimeKeepsAnyStoredFormAcrossStarts) {
  // The director sets the time as a number; older records hold it as text. Either one is a sound
  // record: it loads as it is, with no copy kept aside and the time of the first start unchanged.
  for (const char* stored : {R"({"beganTime":1700000000,"storyPhase":3})", R"({"beganTime":"1700000000"})"}) {
    SCOPED_TRACE(stored);
    // Clears any copy from the round before; in the first round there is none, and the call only
    // reports that.
    app->lib.deleteDocument("playerInfo.txt.bad");
    store(stored);
    app->playerInfo.init();
    const json began = json::parse(stored)["beganTime"];
    EXPECT_EQ(app->playerInfo.playerInfoData["beganTime"], began);
    EXPECT_FALSE(app->lib.readText("playerInfo.txt.bad")) << "a sound record is not kept aside";
    // The director sets beganTime only when it is absent, so the stored value must come through
    // this, the save and the second load unchanged.
    app->director.init();
    ASSERT_EQ(app->playerInfo.save(), 0);
    app->playerInfo.init();
    EXPECT_EQ(app->playerInfo.playerInfoData["beganTime"], began) << "set once, when absent";
    EXPECT_FALSE(app->lib.readText("playerInfo.txt.bad"));
  }
}

TEST_F(PlayerInfoTest, AnEmptyObjectLoadsAsDefaultsAndAnyOtherShapeIsKeptAside) {
  store("{}");
  EXPECT_EQ(app->playerInfo.load(), 0);
  EXPECT_EQ(app->playerInfo.playerInfoData["storyPhase"], 1);
  // Loading also writes the filled-in record back, so the file holds defaults that the stored
  // object lacked.
  EXPECT_EQ(file()["potionLimit"], 20);
  EXPECT_FALSE(app->lib.readText("playerInfo.txt.bad"));
  // Each damaged start keeps its own copy.
  const char* damaged[] = {"[]", "[{\"storyPhase\": 9}]", "7"};
  for (const char* text : damaged) {
    store(text);
    app->playerInfo.init();
    EXPECT_EQ(file()["storyPhase"], 1) << text;
  }
  // Later copies get a number, so the oldest one is not overwritten.
  EXPECT_EQ(*app->lib.readText("playerInfo.txt.bad"), "[]");
  EXPECT_EQ(*app->lib.readText("playerInfo.txt.bad-2"), "[{\"storyPhase\": 9}]");
  EXPECT_EQ(*app->lib.readText("playerInfo.txt.bad-3"), "7");
}

TEST_F(PlayerInfoTest, UndecodableFileIsKeptAsideBeforeDefaults) {
  store("{\"storyPhase\": 7, trunc");
  app->playerInfo.init();
  EXPECT_EQ(*app->lib.readText("playerInfo.txt.bad"), "{\"storyPhase\": 7, trunc");
  EXPECT_EQ(file()["storyPhase"], 1);
}

TEST_F(PlayerInfoTest, SetSavesThenReloadsAndZeroIsAValue) {
  app->playerInfo.init();
  // Drops whatever init() announced, leaving only the events of the two calls below.
  events.clear();
  app->playerInfo.set("strength", 0);
  app->playerInfo.set("love_point", 5);
  // Each set() saves first and reloads after, also for strength, where 0 must not be taken for a
  // missing value.
  EXPECT_EQ(events, (std::vector<std::string>{"playerInfo-save", "playerInfo-reload", "playerInfo-save", "playerInfo-reload"}));
  EXPECT_EQ(file()["love_point"], 5);
  EXPECT_EQ(file()["strength"], 0);
  EXPECT_THROW(app->playerInfo.set("", 1), ProgrammingError);
  EXPECT_THROW(app->playerInfo.set("x", nullptr), ProgrammingError);
  EXPECT_THROW(app->playerInfo.setAll(nullptr), ProgrammingError);
}

TEST_F(PlayerInfoTest, RestartKeepsLapIntimacyCandiesAndNames) {
  // Every value here differs from its default, so each check below can tell a kept field from a
  // reset one: lap stays 2 where a reset would give 1.
  store(R"({"storyPhase":15,"shortStory":10,"strength":50000,"selected":4,"lap":2,"love_point":80,"ticket":3,
            "sub_ticket":2,"first_name":"花子"})");
  app->playerInfo.init();
  app->playerInfo.restart();
  const json f = file();
  EXPECT_EQ(f["storyPhase"], 1);
  EXPECT_EQ(f["shortStory"], 1);
  EXPECT_EQ(f["strength"], 0);
  EXPECT_EQ(f["selected"], 1);
  EXPECT_EQ(f["lap"], 2);
  EXPECT_EQ(f["love_point"], 80);
  EXPECT_EQ(f["ticket"], 3);
  EXPECT_EQ(f["sub_ticket"], 2);
  EXPECT_EQ(f["first_name"], "花子");
}

TEST_F(PlayerInfoTest, AFailedWriteIsNotReportedAsSaved) {
  app->playerInfo.init();
  // A file in the documents folder's place makes every write of the record fail.
  std::filesystem::remove_all(documents());
  // The temporary stream closes at the end of this statement, so the file is in place before
  // save() runs.
  std::ofstream(documents()) << "not a folder";
  events.clear();
  // Changed directly in memory, because set() would save and reload by itself.
  app->playerInfo.playerInfoData["love_point"] = 3;
  EXPECT_EQ(app->playerInfo.save(), -1);
  EXPECT_TRUE(events.empty());
}

TEST(GameConfig, StageLookupsStayWithinTheirTables) {
  const auto c = GameConfig::make("Images/");
  ASSERT_EQ(c.story_value.size(), 16u);
  ASSERT_EQ(c.story_value_test.size(), 16u);
  // Stages below 1 get the first limit and those past the end the last one, 1200. A fraction is
  // cut down, so 2.5 counts as stage 2 and gives 90. NAN and INFINITY both give 60: an infinite
  // stage is treated as no number, not as a very high one.
  const std::pair<double, int> cases[] = {{1, 60},    {2, 90},     {13, 1200}, {14, 1200}, {15, 1200}, {16, 1200},
                                          {0, 60},    {-3, 60},    {99, 1200}, {2.5, 90},  {NAN, 60},  {INFINITY, 60}};
  for (auto [stage, limit] : cases) EXPECT_EQ(c.storyLimit(stage), limit) << stage;
  EXPECT_EQ(c.homeBg(16), "Images/bg/21.jpg");
  // A stage past the table gets the same picture as stage 16.
  EXPECT_EQ(c.homeBg(99), "Images/bg/21.jpg");
  EXPECT_EQ(c.chargeAvatarSrc(0), 1);
  EXPECT_EQ(c.story_value_test[0].back(), 15);
  EXPECT_EQ(c.story_value_test[15].back(), 36);
}
