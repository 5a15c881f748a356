/*
 * Checks the story data from several sides: choosing rows for a stage, splicing a branch into a
 * list, cleaning text, and keeping the saved progress lists. StoryDataTest feeds rows through a
 * scripted server, while StageListTest starts from a saved file and reads the same file back after
 * each change. The text and splice functions need no app and are run over tables of cases.
 */
#include <gtest/gtest.h>

#include "Model/select_action_model.hpp"
#include "View/screen_view.hpp"
#include "View/tutorial_view.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

struct StoryDataTest : AppFixture {
  // The model's rows as if "/resource/story.php" had answered them.
  void rows(const json& r) {
    // The transport outlives this call, so the rows are captured by value.
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([r](const platform::HttpRequest&) {
      platform::HttpResponse a;
      a.status = 200;
      a.isError = false;
      a.body = r.dump();
      return std::pair{a, 1.0};
    }));
    app->screen_model.initialize();
    // The answer takes 1 ms of simulated time; after these 50 the model holds the rows and a test
    // can select from them.
    clock.advance(50);
  }
};

TEST_F(StoryDataTest, SelectionByStageAndShortStoryWithNumericText) {
  // The second column is the stage, the third the short story and the fifth the text, each number
  // given as a number or as text. The third row stops after its text, and the last two entries are
  // unusable and must be skipped without harming the others.
  rows(json::array({json::array({1, 0, 1, "", "p1", "1", "", "", "", 0, "", "1"}),
                    json::array({2, "3", "2", "湊", "a", "2", "1", "", "", 0, "", "1"}),
                    json::array({3, 3, 1, "", "b"}),
                    json::array({4, 0, 2, "", "p2", "1", "", "", "", -1, "", "1"}),
                    json::array({5, 3, 2, "", "c", "2", "", "", "", "-1", "", "2"}),
                    "not a row", json::array({6})}));
  int events = 0;
  auto l = makeListener([&](const Event& e) {
    if (e.name == "screen_model-set-finish") ++events;
  });
  app->screen_model.addEventListener(l);
  struct Case {
    json stage, ss;
    // A null short story takes the whole stage: stage 0 gives "p1" and "p2" although their short
    // stories are 1 and 2. Stage 7 has no rows and gives an empty selection.
    std::vector<std::string> texts;
  } cases[] = {{0, nullptr, {"p1", "p2"}}, {3, 2, {"a", "c"}}, {"3", "2", {"a", "c"}}, {3, 1, {"b"}}, {7, 1, {}}};
  for (const Case& c : cases) {
    app->screen_model.set(c.stage, c.ss);
    std::vector<std::string> got;
    for (auto& t : app->screen_model.story) got.push_back(t);
    EXPECT_EQ(got, c.texts) << c.stage << "/" << c.ss;
    // story, name and image are parallel lists, read with one index, so they must keep equal
    // lengths.
    EXPECT_EQ(app->screen_model.name.size(), got.size());
    EXPECT_EQ(app->screen_model.image.size(), got.size());
  }
  // One event for each of the five selections, the empty one included.
  EXPECT_EQ(events, 5);
  // Choice points know their place in the whole story, whatever is selected.
  app->screen_model.set(3, 2);
  // image[1] belongs to "c". It is the only choice point in this selection but the second among
  // the rows, after "p2" of stage 0.
  EXPECT_EQ(screen_model::choiceOrder(app->screen_model.image[1]), 2);
  EXPECT_EQ(app->screen_model.image[0]["bg"], "2");
  app->screen_model.set(3, 1);
  // The row of "b" ends before the background column, so the key is left out and not set to an
  // empty value.
  EXPECT_FALSE(app->screen_model.image[0].contains("bg"));
}

TEST(SelectActionModel, SplicePositions) {
  json list = json::array();
  for (int i = 1; i <= 12; ++i) list.push_back(i);
  const json branch = {{"story", {"x", "y", "z"}}, {"name", json::array()}};
  struct Case {
    long long position;
    std::size_t size;
    json sixth;
  } cases[] = {{6, 15, "x"}, {13, 15, 6}, {2, 15, 3}, {1, 12, 6}, {0, 12, 6}, {14, 12, 6}};
  for (const Case& c : cases) {
    const json out = select_action_model::add_data(list, branch, "story", c.position);
    EXPECT_EQ(out.size(), c.size) << c.position;
    EXPECT_EQ(out[5], c.sixth) << c.position;
  }
  const json spliced = select_action_model::add_data(list, branch, "story", 6);
  // The branch fills indexes 5 to 7, so the old sixth entry moves to 8 and the twelfth to 14.
  EXPECT_EQ(spliced[7], "z");
  EXPECT_EQ(spliced[8], 6);
  EXPECT_EQ(spliced[14], 12);
  EXPECT_EQ(select_action_model::add_data(list, branch, "name", 6), list);
  EXPECT_EQ(select_action_model::add_data(json::array(), branch, "story", 1), json::array());
}

TEST(ScreenView, PlaceholdersAreReplacedEverywhereInOnePass) {
  // In the third case the first name is itself a placeholder. It has to stay as typed, where a
  // second pass would turn it into the last name. A placeholder missing its final letter is plain
  // text.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"@first_name、@first_nameちゃん", "花", "山", "花、花ちゃん"},
      {"@last_name @first_name", "花", "山", "山 花"},
      {"@first_name", "@last_name", "山", "@last_name"},
      {"@first_nam", "花", "山", "@first_nam"},
  };
  for (auto [text, first, last, out] : cases) EXPECT_EQ(replacePlaceholders(text, first, last), out) << text;
}

TEST(TutorialView, TypedNamesAreCleaned) {
  // Spaces are trimmed at both ends, the full-width one included; line breaks and tabs go even
  // from the middle. The length limit is eight characters, not bytes, so ten kanji lose two.
  const std::pair<const char*, const char*> cases[] = {
      {"  花子 ", "花子"}, {"\u3000花\u3000", "花"}, {"a\nb\tc", "abc"}, {"一二三四五六七八九十", "一二三四五六七八"}, {"", ""}};
  for (auto [in, out] : cases) EXPECT_EQ(cleanName(in), out) << in;
}

struct StageListTest : AppFixture {
  void SetUp() override {
    json list = json::array();
    // Ids run from 0 without gaps, so the index into stored() is also the stage id.
    for (int s = 0; s <= 16; ++s) list.push_back({{"id", s}, {"unlock", 0}, {"ss_id", 0}});
    app->lib.writeText("story_data.txt", list.dump());
    app->story_model.init();
  }
  json stored() { return json::parse(*app->lib.readText("story_data.txt")); }
};

TEST_F(StageListTest, OpenedShortStoriesRiseToAtLeastTheOneOpenedAndStopAtTen) {
  app->story_model.updateSS(3, 4);
  app->story_model.updateSS(3, 2);  // re-entering an earlier one never lowers it
  EXPECT_EQ(stored()[3]["ss_id"], 4);
  app->story_model.updateSS(3, 12);
  EXPECT_EQ(stored()[3]["ss_id"], 10);
  // The number passed is one above the id of the stage it opens: 17 unlocks the record with id 16.
  app->story_model.update(17);
  EXPECT_EQ(stored()[16]["unlock"], 1);
  EXPECT_EQ(app->story_model.get(0)["id"], 0);
  // A stage that has no record changes nothing.
  const json before = stored();
  app->story_model.updateSS(40, 1);
  app->story_model.update(99);
  EXPECT_TRUE(app->story_model.get(20).is_null());
  EXPECT_EQ(stored(), before);
}

TEST_F(StageListTest, AnEmptyListIsNeverSavedAsEmpty) {
  app->story_model.data = json::array();
  // The list in memory is empty at this point, and writing it out would wipe the saved progress.
  app->story_model.reload();
  EXPECT_NE(*app->lib.readText("story_data.txt"), "[]");
}

TEST_F(AppFixture, StillsUnlockOnlyForTheirNumericStage) {
  // Stage 3 has three rows: one gives the stage as text, one is unlocked already and one is still
  // locked. Stage 14 has none, for which check() returns -1.
  app->lib.writeText("still_data.txt", json::array({{{"id", 1}, {"story_id", 1}, {"unlock", 0}},
                                                    {{"id", 2}, {"story_id", "3"}, {"unlock", 0}},
                                                    {{"id", 3}, {"story_id", 3}, {"unlock", "1"}},
                                                    {{"id", 4}, {"story_id", 3}, {"unlock", 0}}})
                                           .dump());
  app->still_model.init();
  EXPECT_EQ(app->still_model.check(1), 1);
  EXPECT_EQ(app->still_model.check(3), 3);
  EXPECT_EQ(app->still_model.check(14), -1);
  app->still_model.update(1);
  app->still_model.update(9);
  EXPECT_EQ(json::parse(*app->lib.readText("still_data.txt"))[0]["unlock"], 1);
}

TEST_F(StoryDataTest, ASavedListNestedTooDeepFallsBackToTheShippedOne) {
  // The brackets balance, so the text is well-formed JSON and only its depth can get it refused.
  for (const char* file : {"story_data.txt", "still_data.txt", "doll_data.txt"})
    app->lib.writeText(file, std::string(300000, '[') + std::string(300000, ']'));
  app->story_model.init();
  app->still_model.init();
  app->doll_model.init();
  // Each model must have filled its list from the shipped data, since the saved file offers no
  // entries.
  EXPECT_FALSE(app->story_model.data.empty());
  EXPECT_FALSE(app->still_model.data.empty());
  for (const char* file : {"story_data.txt.bad", "still_data.txt.bad", "doll_data.txt.bad"})
    EXPECT_TRUE(app->lib.readText(file)) << file << ": the damaged copy is kept";
}
