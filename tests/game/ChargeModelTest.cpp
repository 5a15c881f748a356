/*
 * Drives charge_model on a simulated clock to show how the stock of icons recovers, both while the
 * player is away and while a timer runs, and how the cached field carries over to the next visit.
 * init works from the user data and the player record, so the tests of it fill those in first. The
 * fixture notes each event it hears with the stock the event carries, which lets a test hold the
 * stock in memory, the saved record and the announcements against each other. The list of events
 * only grows, so tests clear it before the part they measure.
 */
#include <gtest/gtest.h>

#include "Model/charge_model.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

struct ChargeModelTest : AppFixture {
  charge_model model{*app};
  std::vector<std::pair<std::string, double>> events;
  Listener listener =
      makeListener([this](const Event& e) { events.emplace_back(e.name, e["potionNum"].get<double>()); });

  void SetUp() override {
    app->playerInfo.init();
    model.addEventListener(listener);
  }
  // Sets a record field, or removes it for null.
  static void field(json& record, const char* key, const json& value) {
    if (value.is_null()) record.erase(key);
    else record[key] = value;
  }
  // Needs playerInfo.txt to have been written already; a field missing from it comes back as null.
  json saved(const char* key) { return json::parse(*app->lib.readText("playerInfo.txt")).value(key, json()); }
  // A missing file reads as null and one that does not parse as a discarded value, so neither
  // throws.
  json cacheFile() { return json::parse(app->lib.readText(charge_model::kFile).value_or("null"), nullptr, false); }
  static json entry(const char* key, int doll) { return {{"key", key}, {"value", {{"id", doll}, {"rare", 0}}}}; }
};

TEST_F(ChargeModelTest, InitCatchesUpFromTheLastCollection) {
  // The stock gains one icon per whole period and stops at the limit. At the default pace of 8 s,
  // 40 s bring five icons, 12 to 17, and 7 s bring none; at the server's pace of 30 s the same 40
  // s bring one. A pace of 0 falls back to 8, and a missing or unreadable stock starts full.
  struct Case {
    const char* what;
    json pace, potion, limit, secondsAgo;
    double stock;
  } cases[] = {
      {"new player", nullptr, nullptr, nullptr, nullptr, 20},
      {"never collected", nullptr, 5, nullptr, nullptr, 20},
      {"40 s", nullptr, 12, nullptr, 40, 17},
      {"10 min, capped", nullptr, 12, nullptr, 600, 20},
      {"under one period", nullptr, 12, nullptr, 7, 12},
      {"raised limit", nullptr, 28, 30, 40, 30},
      {"server pace", 30, 12, nullptr, 40, 13},
      {"unusable pace", 0, 12, nullptr, 40, 17},
      {"stock not a number", nullptr, "x", nullptr, 0, 20},
      {"stock above the limit", nullptr, 25, nullptr, 0, 20},
      {"clock set back: no recovery until it passes the collection", nullptr, 12, nullptr, -20, 12},
      {"clock set far back", nullptr, 2, nullptr, -100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field(app->user_model.userInfoData, "recovery_time", c.pace);
    field(app->playerInfo.playerInfoData, "potion", c.potion);
    // A null limit is written as 20, while the other nulls erase their field; either way no row
    // inherits a value from the row before.
    field(app->playerInfo.playerInfoData, "potionLimit", c.limit.is_null() ? json(20) : c.limit);
    field(app->playerInfo.playerInfoData, "recoveryTime",
          c.secondsAgo.is_null() ? json() : json(app->rt.now() - c.secondsAgo.get<int>()));
    events.clear();
    model.init();
    EXPECT_EQ(model.potionNum, c.stock);
    EXPECT_EQ(saved("potion"), c.stock);
    EXPECT_EQ(events, (decltype(events){{"charge_model-init-finish", c.stock}}));
  }
}

TEST_F(ChargeModelTest, TimeToFullAndFullCharge) {
  // The time to full is the missing icons times the pace: (20 - 5) * 8 = 120. The last row leaves
  // the limit at 30, which is the stock fullCharge has to reach below.
  const std::tuple<double, double, double, double> cases[] = {{5, 20, 8, 120}, {20, 20, 8, 0}, {0, 30, 30, 900}};
  for (auto [stock, limit, pace, seconds] : cases) {
    model.potionNum = stock;
    model.potionLimit = limit;
    model.recoveryTime = pace;
    EXPECT_EQ(model.getRecoverTime(), seconds) << stock << "/" << limit;
  }
  model.potionNum = 3;
  model.fullCharge();
  EXPECT_EQ(model.potionNum, 30);
  EXPECT_EQ(saved("potion"), 30);
  EXPECT_EQ(events, (decltype(events){{"charge_model-fullCharge-finish", 30}}));
}

TEST_F(ChargeModelTest, TimerRecoversAtTheServerPaceAndStopsAtTheLimit) {
  app->user_model.userInfoData["recovery_time"] = 30;
  app->playerInfo.set("potion", 18);
  app->playerInfo.set("recoveryTime", app->rt.now());
  model.init();
  events.clear();
  model.startTimer();
  // A second start while the timer runs must change nothing. Two timers side by side would bring
  // two icons after the first 30 s instead of one.
  model.startTimer();
  EXPECT_TRUE(model.timer);
  clock.advance(29'500);
  EXPECT_EQ(model.potionNum, 18);
  clock.advance(1'000);
  EXPECT_EQ(model.potionNum, 19);
  EXPECT_EQ(saved("potion"), 19);
  clock.advance(30'000);
  EXPECT_EQ(events, (decltype(events){{"charge_model-startTimerListener-finish", 19},
                                      {"charge_model-startTimerListener-finish", 20}}));
  // The timer outlives the icon that fills the field and ends on a later tick, within the next
  // second.
  EXPECT_TRUE(model.timer);
  clock.advance(1'000);
  EXPECT_FALSE(model.timer);

  // A collection starts a new timer, counted from its own start.
  model.potionNum = 19;
  model.startTimer();
  clock.advance(29'500);
  EXPECT_EQ(model.potionNum, 19);
  clock.advance(1'000);
  EXPECT_EQ(model.potionNum, 20);

  model.potionNum = 10;
  model.stopTimer();
  // At a pace of 30 s this minute would bring two icons if the timer still ran.
  clock.advance(60'000);
  EXPECT_EQ(model.potionNum, 10);
}

TEST_F(ChargeModelTest, CatchUpUsesTheConfiguredPaceRoundedUp) {
  // The 30 s set on the model are ignored here in favour of 8 s, and a started period counts in
  // full: 40 s give 5 icons and 1 s gives 1, where init would give none. The limit of 20 still
  // cuts 18 + 5 down, and zero or negative time adds nothing.
  const struct {
    double stock, away, after;
  } cases[] = {{10, 40, 15}, {18, 40, 20}, {10, 1, 11}, {20, 1, 20}, {10, 0, 10}, {10, -5, 10}};
  for (const auto& c : cases) {
    model.potionLimit = 20;
    model.potionNum = c.stock;
    app->playerInfo.set("potion", c.stock);
    model.recoveryTime = 30;
    events.clear();
    model.catchUp(c.away);
    EXPECT_EQ(model.potionNum, c.after) << c.stock << " after " << c.away;
    // One event is sent per recovered icon, and all of them carry the final stock: 10 to 15 means
    // five events that say 15.
    const auto recovered = static_cast<std::size_t>(c.after - c.stock);
    EXPECT_EQ(events, decltype(events)(recovered, {"charge_model-startTimerListener-finish", c.after}));
    EXPECT_EQ(saved("potion"), c.after);
  }
}

TEST_F(ChargeModelTest, CacheFollowsTheFieldAndKeepsTheLastIcon) {
  const json a = entry("a1b2c3d", 1), b = entry("e4f5g6h", 2), c = entry("i7j8k9l", 3);
  EXPECT_EQ(model.saveCache(json::array({a, b})), json::array({a, b}));
  model.addCache(c);
  EXPECT_EQ(cacheFile(), json::array({a, b, c}));
  model.removeCache("unknown");
  EXPECT_EQ(model.data, json::array({a, b, c}));
  EXPECT_EQ(cacheFile(), json::array({a, b, c}));
  model.removeCache("e4f5g6h");
  EXPECT_EQ(cacheFile(), json::array({a, c}));
  model.removeCache("a1b2c3d");
  model.removeCache("i7j8k9l");
  EXPECT_EQ(model.data, json::array());
  // Removing the last icon empties the list in memory but not the file, so the two differ from
  // here on purpose.
  EXPECT_EQ(cacheFile(), json::array({c}));
  EXPECT_TRUE(model.saveCache(json::array()).is_null());
  EXPECT_EQ(cacheFile(), json::array({c}));

  // The next visit places the last collected icon first.
  app->playerInfo.set("potion", 1);
  app->playerInfo.set("recoveryTime", app->rt.now());
  charge_model next(*app);
  next.init();
  EXPECT_EQ(next.data, json::array({c}));
  // A field built empty drops that icon, so the next recovered one is cached alone.
  const json d = entry("m0n1o2p", 4);
  next.saveCache(json::array());
  next.addCache(d);
  EXPECT_EQ(cacheFile(), json::array({d}));
}

TEST_F(ChargeModelTest, UnusableCacheFilesCountAsNone) {
  const json kept = entry("bbbbbbb", 2);
  const std::pair<std::optional<std::string>, json> cases[] = {
      {std::nullopt, nullptr},
      {"[]", nullptr},
      {R"({"key":"aaaaaaa","value":{"id":1}})", nullptr},
      {"[{\"key\":", nullptr},
      {R"([1, {"key":"k"}, {"key":5,"value":{}}])", nullptr},
      {R"([{"key":"k"}, {"key":"bbbbbbb","value":{"id":2,"rare":0}}])", json::array({kept})},
  };
  for (const auto& [text, list] : cases) {
    std::filesystem::remove(documents() / charge_model::kFile);
    if (text) {
      ASSERT_EQ(app->lib.writeText(charge_model::kFile, *text), 0);
    }
    // The leftover entry shows that loadCache replaces the list even when it finds nothing usable.
    // Broken entries are dropped one by one, and a list with none left counts as no cache.
    model.data = json::array({entry("zzzzzzz", 9)});
    EXPECT_EQ(model.loadCache(), list) << text.value_or("no file");
    EXPECT_EQ(model.data, list.is_null() ? json::array() : list);
  }
}
