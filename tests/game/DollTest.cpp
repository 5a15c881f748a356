#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "Model/doll_model.hpp"
#include "Module/fatal.hpp"
#include "View/doll.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

json rec(int id, json rate, json rarity) {
  return {{"id", id}, {"name", "d" + std::to_string(id)}, {"rate", rate}, {"rarity", rarity}, {"point", 10},
          {"additional", 0}, {"num", 0}, {"unlock", 0}, {"is_view", 0}};
}

// A draw list as the model makes it: records carrying only what the walks read.
json weights(std::initializer_list<std::pair<double, int>> w) {
  json list = json::array();
  int id = 0;
  for (auto [rate, rarity] : w) list.push_back({{"id", ++id}, {"gacha_rate", rate}, {"rarity", rarity}});
  return list;
}

}  // namespace

struct DollTest : AppFixture {
  doll_model model{*app};

  void SetUp() override { app->playerInfo.init(); }

  void workingCopy(const std::string& text) { std::ofstream(documents() / "doll_data.txt") << text; }
  void workingCopyList(const json& list) { workingCopy(list.dump()); }
  std::string savedText() {
    std::ifstream in(documents() / "doll_data.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string seedText() { return app->lib.readText("Json/doll_data.json", platform::Base::Resource).value_or(""); }
  void player(const char* field, const json& v) { app->playerInfo.playerInfoData[field] = v; }
  double weight(int id) { return model.get(id)["gacha_rate"].get<double>(); }
};

// --- The catalogue ---

TEST_F(DollTest, SeedIsLoadedSavedAndAnnouncedReloadBeforeInit) {
  EXPECT_EQ(model.dataNum, 15);
  EXPECT_TRUE(model.get(1).is_null());
  std::vector<std::string> events;
  auto l = makeListener([&](const Event& e) {
    events.push_back(e.name);
    EXPECT_TRUE(e["data"].is_array()) << e.name;
  });
  model.addEventListener(l);
  model.init(3);
  EXPECT_EQ(events, (std::vector<std::string>{"doll_model-reload", "doll_model-init"}));
  EXPECT_EQ(model.dataNum, 15);
  ASSERT_EQ(model.data.size(), 15u);
  for (int id = 1; id <= 15; ++id) {
    EXPECT_EQ(model.get(id)["id"], id);
    EXPECT_TRUE(model.get(id).contains("gacha_rate"));
  }
  EXPECT_TRUE(model.get(0).is_null());
  EXPECT_TRUE(model.get(16).is_null());
  // The working copy holds the catalogue, without the run-time weights.
  const json saved = json::parse(savedText());
  EXPECT_EQ(saved, json::parse(seedText()));
  EXPECT_EQ(model.list(), saved);
  model.reload();
  EXPECT_EQ(events.back(), "doll_model-reload");
}

TEST_F(DollTest, WeightTable) {
  workingCopyList(json::array({rec(1, 0.5, 3), rec(2, 10, 1), rec(3, 8, 2), rec(4, 0.5, "4"), rec(5, "10", "2")}));
  model.init();
  EXPECT_FALSE(model.is_rarity);
  EXPECT_DOUBLE_EQ(weight(1), 50);
  EXPECT_DOUBLE_EQ(weight(2), 10);
  EXPECT_DOUBLE_EQ(weight(3), 8);   // rarity 2 is not rare
  EXPECT_DOUBLE_EQ(weight(4), 50);  // rarity as text
  EXPECT_DOUBLE_EQ(weight(5), 10);  // rate as text

  player("rarity", 200);
  model.init();
  EXPECT_FALSE(model.is_rarity);
  EXPECT_DOUBLE_EQ(weight(1), 52);
  EXPECT_DOUBLE_EQ(weight(2), 10);

  player("iab_rare", 3);
  model.init();
  EXPECT_TRUE(model.is_rarity);
  EXPECT_DOUBLE_EQ(weight(1), 156);
  EXPECT_DOUBLE_EQ(weight(2), 10);  // common dolls keep their plain rate
  EXPECT_DOUBLE_EQ(weight(3), 8);

  player("rarity", 0);
  model.init();
  EXPECT_DOUBLE_EQ(weight(1), 150);
  // The weights are rebuilt from scratch at each load, never appended to.
  EXPECT_EQ(model.data.size(), 5u);
  EXPECT_EQ(model.dataNum, 5);
}

TEST_F(DollTest, WorkingCopyIsAdoptedWhenItDecodes) {
  workingCopyList(json::array({rec(1, 10, 1), rec(2, 10, 1), rec(3, 0.5, 3)}));
  model.init();
  EXPECT_EQ(model.dataNum, 3);
  EXPECT_EQ(model.get(3)["name"], "d3");
  EXPECT_EQ(json::parse(savedText()).size(), 3u);
}

TEST_F(DollTest, UndecodableOrWrongWorkingCopyIsReplacedBySeed) {
  for (const std::string bad : {"{not json", "", "{\"id\": 1}", "3"}) {
    workingCopy(bad);
    doll_model m(*app);
    m.init();
    EXPECT_EQ(m.dataNum, 15) << bad;
    EXPECT_EQ(json::parse(savedText()), json::parse(seedText())) << bad;
  }
}

TEST_F(DollTest, EmptyListIsNeverWritten) {
  workingCopy("[]");
  model.init();
  EXPECT_EQ(json::parse(savedText()), json::parse(seedText()));
  EXPECT_NE(savedText(), "[]");
  // The seed's dolls are the ones drawn.
  EXPECT_EQ(model.dataNum, 15);
  EXPECT_TRUE(model.gacha().is_object());
  model.reload();
  EXPECT_NE(savedText(), "[]");
}

// --- The plain draw ---

TEST_F(DollTest, GachaWalk) {
  const json w = weights({{10, 1}, {10, 1}, {10, 1}});
  EXPECT_EQ(doll_model::gachaWalk(w, 11), 1);
  EXPECT_EQ(doll_model::gachaWalk(w, 1), 0);
  EXPECT_EQ(doll_model::gachaWalk(w, 10), 0);
  EXPECT_EQ(doll_model::gachaWalk(w, 20), 1);
  EXPECT_EQ(doll_model::gachaWalk(w, 30), 2);
  EXPECT_EQ(doll_model::gachaWalk(w, 31), -1);
  // Running sums are rounded down as a whole: 0.5 + 0.6 reaches 1 at the second doll.
  const json f = weights({{0.5, 1}, {0.6, 1}, {10, 1}});
  EXPECT_EQ(doll_model::gachaWalk(f, 1), 1);
  EXPECT_EQ(doll_model::gachaWalk(f, 2), 2);
  // The last bits of binary sums do not lose a whole number: 0.1 + 0.2 + 0.7 reaches 1.
  EXPECT_EQ(doll_model::gachaWalk(weights({{0.1, 1}, {0.2, 1}, {0.7, 1}}), 1), 2);
}

TEST_F(DollTest, GachaFollowsTheWeights) {
  workingCopyList(json::array({rec(1, 10, 1), rec(2, 30, 1), rec(3, 0, 1), rec(4, 0.5, 3)}));
  model.init();  // weights 10, 30, 0, 50
  std::map<int, int> seen;
  const int draws = 9000;
  for (int i = 0; i < draws; ++i) ++seen[model.gacha()["id"].get<int>()];
  EXPECT_EQ(seen.count(3), 0u);
  EXPECT_NEAR(seen[1], draws * 10 / 90, draws * 0.03);
  EXPECT_NEAR(seen[2], draws * 30 / 90, draws * 0.03);
  EXPECT_NEAR(seen[4], draws * 50 / 90, draws * 0.03);
}

TEST_F(DollTest, GachaBelowOneInAllUsesTheWeightsUnrounded) {
  workingCopyList(json::array({rec(1, 0.1, 1), rec(2, 0, 1), rec(3, 0.3, 1)}));
  model.init();
  std::map<int, int> seen;
  for (int i = 0; i < 4000; ++i) ++seen[model.gacha()["id"].get<int>()];
  EXPECT_EQ(seen.count(2), 0u);
  EXPECT_NEAR(seen[1], 1000, 150);
  EXPECT_NEAR(seen[3], 3000, 150);
}

TEST_F(DollTest, GachaWithNoWeightAtAllDrawsAnyDoll) {
  workingCopyList(json::array({rec(1, 0, 1), rec(2, "x", 1), rec(3, -4, 1)}));
  model.init();
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) seen.insert(model.gacha()["id"].get<int>());
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  doll_model empty(*app);
  EXPECT_TRUE(empty.gacha().is_null());
  EXPECT_TRUE(empty.gachaConfirmRarity(3).is_null());
}

// --- The draw with a minimum rarity ---

TEST_F(DollTest, ConfirmRarityNeverBelowTheMinimum) {
  model.init();  // the seed: rarities 1 to 4
  std::map<int, int> rarities;
  for (int i = 0; i < 3000; ++i) {
    const json d = model.gachaConfirmRarity(3);
    ASSERT_TRUE(d.is_object());
    const int r = static_cast<int>(doll_model::rarityOf(d));
    ASSERT_GE(r, 3) << d.dump();
    ++rarities[r];
  }
  // Rarity 3 weighs 5 a doll (three of them), rarity 4 weighs 1 (two): 15 to 2.
  EXPECT_NEAR(rarities[4], 3000 * 2 / 17, 90);
  // Without a minimum (1), every doll can come.
  std::set<int> ids;
  for (int i = 0; i < 4000; ++i) ids.insert(model.gachaConfirmRarity()["id"].get<int>());
  EXPECT_GE(ids.size(), 13u);
}

TEST_F(DollTest, ConfirmWalkCountsTheRoundedUpRunningSum) {
  // Running sums 10, 12.5, 22.5, 22.8 round up to 10, 13, 23, 23: records hit by 10, 3, 10
  // and 0 of the values 1 … 10+3+10+1.
  const json w = weights({{10, 1}, {2.5, 3}, {10, 1}, {0.3, 4}});
  EXPECT_EQ(doll_model::confirmRange(w, 1), 23);
  EXPECT_EQ(doll_model::confirmRange(w, 3), 3);
  for (long long k = 1; k <= 3; ++k) EXPECT_EQ(doll_model::confirmWalk(w, 3, k), 1);
  EXPECT_EQ(doll_model::confirmWalk(w, 3, 4), -1);
  EXPECT_EQ(doll_model::confirmWalk(w, 1, 10), 0);
  EXPECT_EQ(doll_model::confirmWalk(w, 1, 11), 1);
  EXPECT_EQ(doll_model::confirmWalk(w, 1, 14), 2);
  EXPECT_EQ(doll_model::confirmWalk(w, 1, 23), 2);
  EXPECT_EQ(doll_model::confirmRange(w, 4), 0);
}

TEST_F(DollTest, ConfirmRarityEndsWhereTheDescribedRedrawsWouldNot) {
  // Weights 0.5 each: the running sums round up to 1, 1, 2, 2, so rarity-3 dolls 2 and 4 are
  // never reached by any r; redrawing would go on for ever. The last qualifying doll comes.
  workingCopyList(json::array({rec(1, 0.5, 1), rec(2, 0.005, 3), rec(3, 0.5, 1), rec(4, 0.005, 3)}));
  model.init();
  ASSERT_NEAR(weight(2), 0.5, 1e-12);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(model.gachaConfirmRarity(3)["id"], 4);

  // Draws near the top of the range that match no doll are never the result.
  workingCopyList(json::array({rec(1, 0.004, 3), rec(2, 0.004, 3), rec(3, 0.004, 3)}));  // 0.4 each
  model.init();
  std::set<int> ids;
  for (int i = 0; i < 200; ++i) ids.insert(model.gachaConfirmRarity(3)["id"].get<int>());
  EXPECT_EQ(ids, (std::set<int>{1, 3}));  // running sums round up to 1, 1, 2
}

TEST_F(DollTest, ConfirmRarityAboveEveryDollDrawsTheRarest) {
  model.init();
  std::set<int> ids;
  for (int i = 0; i < 60; ++i) ids.insert(model.gachaConfirmRarity(9)["id"].get<int>());
  EXPECT_EQ(ids, (std::set<int>{14, 15}));  // rarity 4, the highest there is
}

TEST_F(DollTest, PickTakesTheGivenRecordOrDrawsAsTheDrawsDo) {
  model.init();
  const json given = model.get(5);
  EXPECT_EQ(model.pick({{"data", given}}), given);
  // The same seed, the same doll, and nothing else drawn: a rarity (rounded up, numeric text
  // converting, anything else 1) wins over a given record; null fields count as absent.
  auto& random = app->rt.random;
  const std::pair<json, int> rarityDraws[] = {
      {{{"rarity", 2.5}}, 3}, {{{"rarity", "3"}, {"data", given}}, 3}, {{{"rarity", "many"}}, 1}};
  for (const auto& [option, minimum] : rarityDraws) {
    random.seed(7);
    const json picked = model.pick(option);
    const long long next = random.range(1, 1000000);
    random.seed(7);
    EXPECT_EQ(picked, model.gachaConfirmRarity(minimum)) << option;
    EXPECT_EQ(random.range(1, 1000000), next) << option;
  }
  random.seed(7);
  const json plain = model.pick({{"rarity", nullptr}, {"data", nullptr}});
  random.seed(7);
  EXPECT_EQ(plain, model.gacha());
}

// --- The charge icon ---

struct DollIconTest : DollTest {
  std::shared_ptr<platform::Group> field = rt.display.newGroup();
  void SetUp() override {
    DollTest::SetUp();
    model.init();
  }
  std::shared_ptr<game::doll> icon(const json& option) {
    return doll::make(*app, *field, model.pick(option), option.value("key", std::string()));
  }
  static bool second(const game::doll& d) { return d.frame2()->isVisible && !d.frame1()->isVisible; }
  static bool first(const game::doll& d) { return d.frame1()->isVisible && !d.frame2()->isVisible; }
};

TEST_F(DollIconTest, DollSevenShowsOnePictureTwiceTheSecondTilted) {
  auto d = icon({{"data", model.get(7)}});
  ASSERT_TRUE(d->frame1()->picture());
  EXPECT_EQ(d->frame1()->picture(), d->frame2()->picture());
  EXPECT_FLOAT_EQ(d->frame1()->rotation, 0);
  EXPECT_FLOAT_EQ(d->frame2()->rotation, 5);
  for (auto& f : {d->frame1(), d->frame2()}) {
    EXPECT_FLOAT_EQ(f->x, 0);
    EXPECT_FLOAT_EQ(f->y, 0);
    EXPECT_EQ(f->parent(), d->group().get());
  }
  EXPECT_EQ(d->group()->parent(), field.get());
  EXPECT_EQ(d->params["id"], 7);
  EXPECT_EQ(d->params["key"], d->key);
  EXPECT_EQ(d->group()->params, d->params);
  EXPECT_EQ(d->group()->value, d->key);
  EXPECT_TRUE(first(*d));
}

TEST_F(DollIconTest, DollTwelveAlternatesTwoPictures) {
  auto d = icon({{"data", model.get(12)}});
  ASSERT_TRUE(d->frame1()->picture());
  ASSERT_TRUE(d->frame2()->picture());
  EXPECT_NE(d->frame1()->picture(), d->frame2()->picture());
  EXPECT_FLOAT_EQ(d->frame2()->rotation, 5);
  EXPECT_EQ(d->group()->numChildren(), 2u);
}

TEST_F(DollIconTest, FramesFlipUnderTheVirtualClockAndStopOnDeactivate) {
  auto d = icon({{"data", model.get(12)}});
  EXPECT_GE(d->term, 400);
  EXPECT_LE(d->term, 600);
  const double t0 = clock.elapsed();
  auto at = [&](double ms) { clock.advance(t0 + ms - clock.elapsed()); };
  at(480);
  EXPECT_TRUE(first(*d));
  at(540);
  EXPECT_TRUE(second(*d));
  for (int k = 1; k <= 5; ++k) {
    at(500 + k * d->term + 50);
    EXPECT_EQ(second(*d), k % 2 == 0) << k;
    EXPECT_TRUE(first(*d) != second(*d));
  }
  // Now frame 1 (k = 5); wait until frame 2 shows, then deactivate.
  at(500 + 6 * d->term + 50);
  ASSERT_TRUE(second(*d));
  d->deactivate();
  EXPECT_TRUE(first(*d));
  clock.advance(3000);
  EXPECT_TRUE(first(*d));
  // Activated again: frame 2 after 500 ms once more.
  d->activate();
  clock.advance(450);
  EXPECT_TRUE(first(*d));
  clock.advance(70);
  EXPECT_TRUE(second(*d));
}

TEST_F(DollIconTest, AGivenKeyIsTheIconsAndItsFlipsEndWithIt) {
  auto d = icon({{"data", model.get(3)}, {"key", "abc1234"}});
  auto other = icon({{"data", model.get(3)}});
  EXPECT_EQ(d->key, "abc1234");
  EXPECT_EQ(d->params["key"], "abc1234");
  clock.advance(600);
  ASSERT_TRUE(second(*d));
  other.reset();  // another icon's end leaves these flips alone
  clock.advance(d->term);
  ASSERT_TRUE(first(*d));
  const auto frames = d->group();
  d.reset();
  clock.advance(3000);
  EXPECT_TRUE(frames->child(0)->isVisible);
  EXPECT_FALSE(frames->child(1)->isVisible);
}

TEST_F(DollIconTest, RemovingTheIconOrItsFieldOrDroppingItCancelsItsTimers) {
  const std::size_t before = rt.timers.size();
  auto a = icon({{"data", model.get(12)}});
  auto b = icon({{"data", model.get(12)}});
  auto inner = rt.display.newGroup(field.get());
  auto c = doll::make(*app, *inner, model.get(12));
  auto e = icon({{"data", model.get(12)}});
  EXPECT_EQ(rt.timers.size(), before + 4);
  clock.advance(700);  // all flipping now
  a->group()->removeSelf();
  inner->removeSelf();
  const bool eShowing = second(*e);
  e.reset();  // the object goes; its group stays on the field
  clock.advance(20);
  EXPECT_EQ(rt.timers.size(), before + 1);  // only b's flips are left
  const bool aShowing = second(*a), cShowing = second(*c);
  clock.advance(3000);
  EXPECT_EQ(second(*a), aShowing);
  EXPECT_EQ(second(*c), cShowing);
  // e's frames are still on the field, and still as they were.
  ASSERT_EQ(field->numChildren(), 2u);  // b, then e (a and inner are gone)
  auto eGroup = std::static_pointer_cast<platform::Group>(field->child(1));
  EXPECT_EQ(eGroup->child(1)->isVisible, eShowing);
  // A removed icon is not started again.
  a->activate();
  clock.advance(20);
  EXPECT_EQ(rt.timers.size(), before + 1);
  b.reset();
  clock.advance(20);
  EXPECT_EQ(rt.timers.size(), before);
}

TEST_F(DollIconTest, FrameTwoThatCannotBeLoadedIsFrameOne) {
  // A resource folder of its own holding only the first picture of doll 20.
  testing_support::TempDir res;
  std::filesystem::create_directories(res.path() / "Images" / "doll");
  std::filesystem::copy_file(std::filesystem::path(SOLVANE_TEST_RESOURCES) / "Images" / "doll" / "12-1.png",
                             res.path() / "Images" / "doll" / "20-1.png");
  auto s = testing_support::testSettings(dir.path() / "other");
  s.resources = res.path();
  platform::Runtime rt2(s);
  App app2(rt2, "");
  auto group = rt2.display.newGroup();
  auto d = doll::make(app2, *group, {{"id", 20}, {"rarity", 3}});
  ASSERT_TRUE(d->frame1()->picture());
  EXPECT_EQ(d->frame2()->picture(), d->frame1()->picture());
  EXPECT_FLOAT_EQ(d->frame2()->rotation, 5);
  EXPECT_EQ(group->numChildren(), 1u);
  EXPECT_EQ(d->group()->numChildren(), 2u);
}

TEST_F(DollIconTest, KeysAreSevenLowerCaseLettersOrDigitsAndDiffer) {
  const std::regex form("[a-z0-9]{7}");
  std::set<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    auto d = icon(json::object());
    EXPECT_TRUE(std::regex_match(d->key, form)) << d->key;
    EXPECT_EQ(d->params["key"], d->key);
    keys.insert(d->key);
  }
  EXPECT_EQ(keys.size(), 20u);
}

TEST_F(DollIconTest, RecordComesFromTheOptionOrADraw) {
  // A plain draw when no record is given.
  auto plain = icon(json::object());
  EXPECT_TRUE(plain->params["id"].is_number_integer());
  EXPECT_TRUE(plain->params.contains("gacha_rate"));
  // A rarity draw when a minimum is given, even over a given record.
  for (int i = 0; i < 30; ++i) {
    auto rare = icon({{"rarity", "3"}, {"data", model.get(1)}, {"key", "k"}});
    EXPECT_GE(doll_model::rarityOf(rare->params), 3);
    EXPECT_EQ(rare->key, "k");
  }
  // The game's own catalogue picks the same way.
  app->doll_model.init();
  EXPECT_EQ(doll::make(*app, *field, app->doll_model.pick({{"data", model.get(2)}}))->params["id"], 2);
  EXPECT_TRUE(doll::make(*app, *field, app->doll_model.pick(json::object()))->params.contains("gacha_rate"));
}
