// The tap game as the player meets it: the field, collecting icons for charm points, the stock
// coming back, the field cache across visits and the roulette countdown.
#include <gtest/gtest.h>

#include <set>

#include "Module/utils.hpp"
#include "support/Fixture.hpp"
#include "support/Screen.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

// Whether a text showing `shown` is on screen.
bool showsText(const platform::ObjectPtr& obj, const std::string& shown) {
  if (auto text = std::dynamic_pointer_cast<platform::Text>(obj); text && text->text() == shown) return true;
  if (auto group = std::dynamic_pointer_cast<platform::Group>(obj))
    for (const auto& child : group->children())
      if (showsText(child, shown)) return true;
  return false;
}

// The button picture carrying `value`, shown or not.
std::shared_ptr<platform::Image> button(const platform::ObjectPtr& obj, const std::string& value) {
  if (auto image = std::dynamic_pointer_cast<platform::Image>(obj); image && image->value == value) return image;
  if (auto group = std::dynamic_pointer_cast<platform::Group>(obj))
    for (const auto& child : group->children())
      if (auto found = button(child, value)) return found;
  return nullptr;
}

struct ChargeSceneTest : AppFixture {
  ChargeSceneTest() {
    app->playerInfo.init();
    // The ad settings have come: shows are recorded at once.
    app->ads.initialised = true;
    app->strength.init();
    app->doll_model.init();
  }
  void enter() {
    app->sceneFlow.changeScene("Controller.charge");
    clock.advance(50);
  }
  json cache() { return json::parse(app->lib.readText("charge_data.txt").value_or("null")); }
  platform::ObjectPtr icon(const std::string& key) { return platform::findByValue(rt.display.stagePtr(), key); }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const json& e : app->charge_model.data) out.push_back(e["key"]);
    return out;
  }
  // The icon moved to a free place of the field for this frame, so a touch there finds it.
  platform::ObjectPtr alone(const std::string& key) {
    auto obj = icon(key);
    obj->x = 520;
    obj->y = 200;
    return obj;
  }
  void touch(const platform::ObjectPtr& obj, bool liftOver = true) {
    rt.pointerDown(obj->x, obj->y);
    if (liftOver) rt.pointerUp(obj->x, obj->y);
    else rt.pointerUp(5, 5);
  }
};

}  // namespace

TEST_F(ChargeSceneTest, ANewPlayerCollectsAnIconForItsCharmPoints) {
  enter();
  ASSERT_EQ(cache().size(), 20u) << "a full field, saved as the cache";
  const std::string key = keys().front();
  auto target = alone(key);
  const json doll = app->doll_model.get(cache()[0]["value"]["id"].get<int>());
  touch(target);
  EXPECT_EQ(app->playerInfo.num("strength"), doll["point"].get<double>());
  EXPECT_EQ(app->playerInfo.num("potion"), 19);
  EXPECT_EQ(app->playerInfo.num("recoveryTime"), rt.now());
  EXPECT_EQ(cache().size(), 19u);
  // Touched again during its burst: nothing more.
  touch(target);
  EXPECT_EQ(app->playerInfo.num("potion"), 19);
  clock.advance(600);
  EXPECT_FALSE(icon(key)) << "the burst has ended and the icon is gone";
  // The recovery timer brings it back one recovery time (8 s) after the collection.
  clock.advance(8000);
  EXPECT_EQ(app->playerInfo.num("potion"), 20);
  EXPECT_EQ(cache().size(), 20u);
}

TEST_F(ChargeSceneTest, AnIconIsCollectedOnlyWhenTheFingerLiftsOverIt) {
  enter();
  const std::string key = keys().front();
  touch(alone(key), false);
  EXPECT_EQ(app->playerInfo.num("potion"), 20) << "lifted elsewhere";
  // It keeps the focus: a later touch that begins elsewhere and merely ends on it collects it.
  auto target = alone(key);
  rt.pointerDown(600, 150);
  rt.pointerMove(target->x, target->y);
  rt.pointerUp(target->x, target->y);
  EXPECT_EQ(app->playerInfo.num("potion"), 19);
}

TEST_F(ChargeSceneTest, AnEmptyFieldFillsOneIconARecoveryTimeAfterEntry) {
  app->playerInfo.set("potion", 0);
  app->playerInfo.set("recoveryTime", rt.now());
  enter();
  EXPECT_TRUE(keys().empty());
  clock.advance(7900);
  EXPECT_TRUE(keys().empty());
  clock.advance(200);
  EXPECT_EQ(keys().size(), 1u);
  EXPECT_TRUE(icon(keys().front()));
}

TEST_F(ChargeSceneTest, TheSameDollsComeBackOnTheNextVisit) {
  enter();
  const json before = cache();
  app->sceneFlow.changeScene("Controller.play");
  clock.advance(50);
  enter();
  EXPECT_EQ(cache(), before);
  for (const json& e : before) EXPECT_TRUE(icon(e["key"])) << e["key"];
}

TEST_F(ChargeSceneTest, IconsStayInsideTheFieldAsTheyDrift) {
  enter();
  clock.advance(60000);
  const float W = app->config.W, H = app->config.H;
  int moving = 0;
  std::map<std::string, std::pair<float, float>> seen;
  for (const std::string& key : keys()) {
    auto obj = icon(key);
    ASSERT_TRUE(obj) << key;
    EXPECT_GT(obj->x, 10);
    EXPECT_LT(obj->x, W - 10);
    EXPECT_GT(obj->y, 90);
    EXPECT_LT(obj->y, H - 208);
    seen[key] = {obj->x, obj->y};
  }
  clock.advance(1000);
  for (const auto& [key, at] : seen)
    if (icon(key)->x != at.first || icon(key)->y != at.second) ++moving;
  EXPECT_GT(moving, 10) << "most icons are still drifting after a minute";
}

// Every icon of a full field keeps drifting: in the first 10 s of a visit none stays within 2
// units of one place for more than 2 s. In the fields of seeds 35 and 58, icons forced apart from
// the ones they were placed over would jam in a corner.
TEST_F(ChargeSceneTest, EveryIconKeepsDrifting) {
  for (const std::uint64_t seed : {1, 2, 3, 35, 58}) {
    rt.random.seed(seed);
    enter();
    struct Rest {
      float x, y;
      double since;
    };
    std::map<std::string, Rest> rest;
    std::map<std::string, double> longest;
    const double entered = rt.appMillis();
    while (rt.appMillis() - entered < 10000) {
      clock.frame();
      const double t = rt.appMillis();
      for (const std::string& key : keys()) {
        auto obj = icon(key);
        ASSERT_TRUE(obj) << key;
        auto [at, first] = rest.try_emplace(key, Rest{obj->x, obj->y, t});
        if (!first && std::hypot(obj->x - at->second.x, obj->y - at->second.y) > 2) at->second = {obj->x, obj->y, t};
        longest[key] = std::max(longest[key], t - at->second.since);
      }
    }
    ASSERT_EQ(longest.size(), 20u);
    for (const auto& [key, ms] : longest) EXPECT_LE(ms, 2000) << "seed " << seed << ": " << key << " lay still";
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
  }
}

// Icons bounce off the buttons that show and pass where hidden ones would stand.
TEST_F(ChargeSceneTest, OnlyShownButtonsAreBodiesOnTheField) {
  const struct {
    const char* what;
    bool developed;
    int twitter, review;
    std::set<std::string> hidden;
  } cases[] = {
      {"nothing done yet", false, 0, 0, {}},
      {"review done", false, 0, 1, {"review"}},
      {"review and share done", false, 1, 1, {"review", "share"}},
      {"developed mode", true, 0, 0, {"charge", "review", "share"}},
  };
  for (const auto& c : cases) {
    app->flags.isDeveloped = c.developed;
    app->playerInfo.set("twitter", c.twitter);
    app->playerInfo.set("review", c.review);
    enter();
    for (const char* value : {"video", "share", "review", "roulette", "charge"}) {
      auto b = button(rt.display.stagePtr(), value);
      ASSERT_TRUE(b) << value;
      const bool hidden = c.hidden.count(value) > 0;
      EXPECT_EQ(b->isVisible, !hidden) << c.what << ": " << value;
      EXPECT_EQ(rt.physics.bodyOf(*b) != 0, !hidden) << c.what << ": " << value;
    }
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
  }
}

TEST_F(ChargeSceneTest, ATouchCollectsANearIconTooWhileTheTutorialFieldIsOpen) {
  app->playerInfo.set("tutorial", 4);
  app->playerInfo.set("potion", 3);
  app->playerInfo.set("recoveryTime", rt.now());
  enter();
  ASSERT_EQ(keys().size(), 3u);
  const auto k = keys();
  // Placed by hand for one frame: the first two 80 apart, the third near the second only.
  const std::pair<float, float> at[] = {{200, 500}, {280, 500}, {360, 500}};
  for (std::size_t i = 0; i < 3; ++i) {
    auto obj = icon(k[i]);
    obj->x = at[i].first;
    obj->y = at[i].second;
  }
  touch(icon(k[0]));
  EXPECT_EQ(app->playerInfo.num("potion"), 2);
  clock.advance(250);
  EXPECT_EQ(app->playerInfo.num("potion"), 1) << "the near one follows 200 ms later";
  clock.advance(1000);
  EXPECT_EQ(app->playerInfo.num("potion"), 1) << "one touch takes at most one more";
}

TEST_F(ChargeSceneTest, TheRouletteLabelCountsDownToOK) {
  struct Case {
    double remaining;
    const char* shown;
  } cases[] = {{0, "OK"}, {245, "4:05"}, {9, "0:09"}};
  for (const Case& c : cases) {
    app->playerInfo.set("roulette_diff", 300);
    app->playerInfo.set("roulette_time", static_cast<double>(rt.now()) + c.remaining - 300);
    enter();
    clock.advance(1100);
    // Drawn once a second: `remaining` seconds left, or one less.
    const std::string later = c.remaining > 1 ? changeSeconds(static_cast<long long>(c.remaining) - 1) : "OK";
    EXPECT_TRUE(showsText(rt.display.stagePtr(), c.shown) || showsText(rt.display.stagePtr(), later)) << c.shown;
    app->sceneFlow.changeScene("Controller.play");
    clock.advance(50);
  }
}

TEST_F(ChargeSceneTest, EveryTwentiethCollectionOfAVisitAsksForAnInterstitial) {
  app->user_model.userInfoData["interstitial"] = 0;
  app->user_model.userInfoData["page_interval"] = 1000;  // no interstitial on entry
  enter();
  int asked = 0, times = 0;
  for (int i = 1; i <= 20; ++i) {
    app->ads.showing_ads.erase("interstitial");
    touch(alone(keys().front()));
    if (app->ads.showing_ads.count("interstitial")) asked = i, ++times;
    if (rt.native.alertOpen()) rt.native.answerAlert(2);  // a doll's candy chance, declined
    clock.advance(600);  // the burst is over before the next touch at the same place
  }
  EXPECT_EQ(asked, 20);
  EXPECT_EQ(times, 1);
}

TEST_F(ChargeSceneTest, AWatchedVideoFillsTheFieldAndAShareRaisesTheLimit) {
  app->flags.isRewarded = app->flags.isDeveloped = false;
  app->ads.initialised = true;
  app->ads.service["rewardedVideo"] = "chartboost";
  app->playerInfo.set("potion", 3);
  app->playerInfo.set("recoveryTime", rt.now());
  app->playerInfo.set("review", 1);  // the share button shows once the review is done
  enter();
  const float W = app->config.W, H = app->config.H;
  const auto press = [this](float x, float y) {
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
  };
  press(70, H - 380);
  ASSERT_EQ(rt.native.topAlertTitle(), "☆回復☆");
  rt.native.answerAlert(1);
  clock.advance(ads::kVideoMs + 100);
  auto close = platform::findByValue(rt.native.layer(), "video-close");
  ASSERT_TRUE(close);
  const auto b = close->contentBounds();
  press((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  EXPECT_EQ(app->playerInfo.num("potion"), 20) << "a full field";
  clock.advance(600);
  EXPECT_EQ(rt.native.topAlertMessage(), "回復しました");
  rt.native.answerAlert(1);

  press(W - 70, H - 380);
  ASSERT_EQ(rt.native.topAlertTitle(), "☆チャージ上限UP☆");
  rt.native.answerAlert(1);
  clock.advance(600);
  ASSERT_EQ(rt.native.topAlertTitle(), "SNSシェア");
  rt.native.answerAlert(1);
  rt.suspend();
  clock.advance(11000);
  rt.resume();
  clock.frame();
  EXPECT_EQ(rt.native.topAlertTitle(), "☆上限UP☆");
  EXPECT_EQ(app->playerInfo.num("potionLimit"), 30);
  EXPECT_EQ(app->playerInfo.num("twitter"), 1);
  EXPECT_EQ(app->charge_model.potionLimit, 30);
  EXPECT_EQ(rt.physics.bodyOf(*button(rt.display.stagePtr(), "share")), 0) << "the used share button is gone";
}

TEST_F(ChargeSceneTest, ACollectionPaysItsDollsPointsTimesTheExperienceBook) {
  const json known = app->doll_model.get(1);
  ASSERT_TRUE(known.is_object());
  struct Case {
    json cached;
    double book, paid;
  } cases[] = {
      {{{"id", 1}}, 1, known["point"].get<double>()},
      {{{"id", 1}}, 2, 2 * known["point"].get<double>()},
      {{{"id", 999}, {"point", 77}}, 1, 77},  // gone from the catalogue: the cached record pays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cached.dump());
    app->playerInfo.set("strength", 0);
    app->strength.init();
    app->playerInfo.set("iab_exp", c.book);
    app->lib.writeText("charge_data.txt", json::array({{{"key", "cached1"}, {"value", c.cached}}}).dump());
    enter();
    touch(alone("cached1"));
    EXPECT_EQ(app->playerInfo.num("strength"), c.paid);
  }
}

// Twenty icons drifting, flipping and tilting, one of them collected (it comes to the top, grows
// its effect and spins away): drawn only where it changed, the field is what a whole drawing is.
TEST_F(ChargeSceneTest, DrawnInPartsTheFieldIsTheSameAsDrawnWhole) {
  enter();
  platform::Canvas parts(static_cast<int>(app->config.W), static_cast<int>(app->config.H));
  parts.paint(rt);
  EXPECT_EQ(testing_support::partsDifferFromWhole(rt, clock, parts, 1500), "");
  touch(alone(keys().front()));
  EXPECT_EQ(testing_support::partsDifferFromWhole(rt, clock, parts, 1000, 3), "");
}

// The walker crosses the field once every `charge_helper_interval` seconds of app time, counted
// across visits; a showing that finds one still on screen counts as one; developed mode has none.
TEST_F(ChargeSceneTest, TheHelperComesOnItsScheduleAcrossVisits) {
  auto walkers = [&] {
    auto layer = platform::findByValue(rt.display.stagePtr(), "helper");
    return layer ? layer->parent()->numChildren() : 0u;
  };
  app->flags.isDeveloped = false;
  app->config.charge_helper_interval = 10;
  enter();
  clock.advance(9900);
  EXPECT_EQ(walkers(), 0u);
  clock.advance(200);
  EXPECT_EQ(walkers(), 1u) << "10 s of app time";
  clock.advance(10000);
  EXPECT_EQ(walkers(), 1u) << "still on its way: no second walker";
  clock.advance(8900);  // 29 s: the first one has gone, and the one due at 20 s counted
  EXPECT_EQ(walkers(), 0u);
  clock.advance(1200);
  EXPECT_EQ(walkers(), 1u) << "30 s";

  app->sceneFlow.changeScene("Controller.play");
  clock.advance(50);
  EXPECT_FALSE(platform::findByValue(rt.display.stagePtr(), "helper")) << "it goes with the view";
  clock.advance(12000);
  enter();
  EXPECT_EQ(walkers(), 1u) << "more than the interval away: at once on entry";

  app->sceneFlow.changeScene("Controller.play");
  clock.advance(50);
  app->flags.isDeveloped = true;
  enter();
  clock.advance(60000);
  EXPECT_EQ(walkers(), 0u) << "never in developed mode";
}
