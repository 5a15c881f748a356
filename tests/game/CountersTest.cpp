// The charm-point counter and the candies, both kept in the player record.
#include <gtest/gtest.h>

#include "Module/fatal.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

// The record is initialised before the counter, whose value is kept in it, and the listener is
// added last, ahead of the test's own calls. field reads the record in memory and stored reads the
// saved file, which tells a changed value from a written one.
struct CountersTest : AppFixture {
  std::vector<Event> events;
  Listener listener = makeListener([this](const Event& e) { events.push_back(e); });
  CountersTest() {
    app->playerInfo.init();
    app->strength.init();
    app->strength.addEventListener(listener);
  }
  double field(const char* key) { return app->playerInfo.num(key); }
  double stored(const char* key) { return json::parse(*app->lib.readText("playerInfo.txt"))[key].get<double>(); }
  int today() const { return localDateNumber(rt.now()); }
};

}  // namespace

TEST_F(CountersTest, CharmPointsStartAt0AndAlwaysAddWhenUnlimited) {
  EXPECT_EQ(app->strength.get(), 0);
  // is_limited is not set here, so a limit of 10 holds nothing back: 0 + 12 gives 12, and 3.5 more
  // gives 15.5.
  app->strength.limit = 10;
  EXPECT_EQ(app->strength.increment("12"), 12);
  EXPECT_EQ(app->strength.increment(3.5), 15.5);
  EXPECT_EQ(stored("strength"), 15.5);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "strength-update-finish");
  EXPECT_EQ(events[1]["point"], 15.5);
  EXPECT_THROW(app->strength.increment(nullptr), ProgrammingError);
}

TEST_F(CountersTest, ALimitedCounterStopsAtItsLimitAndDecrementStopsAt0) {
  point counter(app->playerInfo, "test_point");
  counter.is_limited = true;
  counter.addEventListener(listener);
  counter.init();
  EXPECT_EQ(counter.get(), 100) << "a record without the key starts at the limit";
  counter.reset(nullptr, 100);
  counter.increment(90);
  EXPECT_EQ(counter.increment(5), 95);
  EXPECT_EQ(events.back().name, "test_point-update-finish");
  // 95 + 10 would be 105; the counter is held at 100 and its last event is the over-finish one.
  EXPECT_EQ(counter.increment(10), 100);
  EXPECT_EQ(events.back().name, "test_point-over-finish");
  counter.reset();
  counter.increment(20);
  // 20 - 30 would fall below 0, so the call returns -1 and the counter ends at 0.
  EXPECT_EQ(counter.decrement(30), -1);
  EXPECT_EQ(counter.get(), 0);
  counter.fever();
  app->playerInfo.set("iab_exp", 2);
  EXPECT_EQ(counter.autoIncrement(), 100) << "count 100 doubled, times iab_exp 2, held at the limit";
  counter.is_limited = false;
  // The step is 100 * 2 * 2 = 400, so without the limit the 100 already held becomes 500.
  EXPECT_EQ(counter.autoIncrement(), 500);
}

TEST_F(CountersTest, CandiesChargeFromTheReserveUpTo5) {
  // What moves is the least of the amount asked, the reserve and the room below 5. With 4 ready
  // and 3 asked only 1 moves, leaving 5 and 2; a negative amount moves nothing.
  struct Case {
    double ready, reserve, asked, readyAfter, reserveAfter;
  } cases[] = {{4, 3, 3, 5, 2}, {5, 3, 2, 5, 3}, {0, 2, 5, 2, 0}, {1, 9, -2, 1, 9}};
  for (const Case& c : cases) {
    app->playerInfo.playerInfoData["ticket"] = c.ready;
    app->playerInfo.playerInfoData["sub_ticket"] = c.reserve;
    app->love_path.charge(c.asked);
    EXPECT_EQ(field("ticket"), c.readyAfter) << c.ready << "+" << c.asked;
    EXPECT_EQ(field("sub_ticket"), c.reserveAfter) << c.ready << "+" << c.asked;
  }
  app->love_path.charge("x");
  app->love_path.add_sub("3");
  app->love_path.add_sub("none");
  // The last case left 9 in reserve; the text "3" converts and makes 12, while "x" and "none"
  // change nothing.
  EXPECT_EQ(stored("sub_ticket"), 12);
  app->playerInfo.set("ticket", 0);
  app->love_path.consume();
  EXPECT_EQ(field("ticket"), 0);
}

TEST_F(CountersTest, TheDailyRefillSetsExactly5OncePerDay) {
  EXPECT_EQ(field("ticket"), 0);
  EXPECT_EQ(app->love_path.check(rt.now()), 0);
  EXPECT_EQ(stored("ticket"), 5);
  EXPECT_EQ(stored("ticket_date"), today());
  app->love_path.consume();
  // check returns 0 when it refills and -1 when it does not, so the 4 left stay 4.
  EXPECT_EQ(app->love_path.check(rt.now()), -1);
  EXPECT_EQ(field("ticket"), 4);
  // A later day: back to exactly 5, the reserve untouched.
  app->playerInfo.set("ticket", 2);
  app->playerInfo.set("sub_ticket", 7);
  EXPECT_EQ(app->love_path.check(rt.now() + 86400), 0);
  EXPECT_EQ(field("ticket"), 5);
  EXPECT_EQ(field("sub_ticket"), 7);
  // A last refill dated after today (the clock was set back): none until that day has passed.
  app->playerInfo.set("ticket", 1);
  EXPECT_EQ(app->love_path.check(rt.now()), -1);
  EXPECT_EQ(field("ticket"), 1);
}

TEST_F(CountersTest, HugeAmountsNeverWriteARecordThatDoesNotDecode) {
  // Two amounts of 1e308 overflow a double to infinity, which nlohmann json writes as null, and
  // stored could not read that as a number. The sum has to stop at kMostNumber.
  for (const json& amount : {json(1e308), json(1e308), json("1e308")}) app->strength.increment(amount);
  EXPECT_EQ(app->strength.get(), kMostNumber);
  EXPECT_EQ(stored("strength"), kMostNumber);
  app->love_path.add_sub(1e308);
  app->love_path.add_sub(1e308);
  EXPECT_EQ(stored("sub_ticket"), kMostNumber);
  EXPECT_FALSE(json::parse(*app->lib.readText("playerInfo.txt"), nullptr, false).is_discarded());
}
