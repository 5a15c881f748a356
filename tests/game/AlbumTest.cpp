// The album as the player meets it: chapters and their locks, the short-story list and its
// re-read after a watched video, the still grid, and the still viewer with its save.
#include <gtest/gtest.h>

#include <sstream>

#include "Controller/album.hpp"
#include "Controller/album_list.hpp"
#include "Controller/still.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

namespace fs = std::filesystem;

// Every tap area on screen carrying `value`, with its params, topmost last.
void collect(const platform::ObjectPtr& obj, const std::string& value, std::vector<platform::ObjectPtr>& out) {
  // Returning here skips the children too, so areas inside a hidden group, such as the tab not
  // shown, are not counted.
  if (obj->removed() || !obj->isVisible) return;
  if (obj->value == value && obj->isHitTestable) out.push_back(obj);
  if (auto group = std::dynamic_pointer_cast<platform::Group>(obj))
    for (const auto& child : group->children()) collect(child, value, out);
}

// Drives the album through pointer events and alert answers, then reads the result from the
// display tree, the trace and the views. The helpers that tap, drag, answer or enter the album
// also advance the clock by 50 ms, so later timings start from there.
struct AlbumTest : AppFixture {
  std::ostringstream trace;
  // The scenes under test, registered in place of the App's own so their views can be read.
  album scene{*app};
  album_list list{*app};
  still viewer{*app};

  AlbumTest() {
    rt.trace.enable(trace);
    app->playerInfo.init();
    // The ad settings have come: shows are recorded at once.
    app->ads.initialised = true;
  }
  // The areas of the short-story list while it shows, else of the whole screen.
  std::vector<platform::ObjectPtr> areas(const std::string& value) {
    std::vector<platform::ObjectPtr> out;
    // The list lies over the album, and both use the values "lock" and "unlock". Searching the
    // stage while the list is open would mix the chapters into the short-story counts.
    auto* shown = list.view().group();
    collect(shown ? shown->shared_from_this() : rt.display.stagePtr(), value, out);
    return out;
  }
  // The tap area of `value` whose params carry `id` (any one when `id` is absent).
  platform::ObjectPtr area(const std::string& value, std::optional<int> id = {}) {
    // Params without an `id` compare as null and so never match a wanted id. With several matches
    // the first one collected is returned, not the topmost.
    for (const auto& a : areas(value))
      if (!id || (a->params.is_object() && a->params.value("id", json()) == *id)) return a;
    return nullptr;
  }
  // Presses the centre of the area through the runtime's pointer input, so anything covering that
  // point can take the tap. A null area fails the test here, but the assertion leaves only this
  // helper and the test body runs on.
  void tap(const platform::ObjectPtr& obj) {
    ASSERT_TRUE(obj);
    const auto b = obj->contentBounds();
    const float x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    rt.pointerDown(x, y);
    rt.pointerUp(x, y);
    clock.advance(50);
  }
  // Moves in two steps by way of the midpoint: from 800 to 300 the pointer passes 550.
  void drag(float fromY, float toY) {
    rt.pointerDown(320, fromY);
    rt.pointerMove(320, (fromY + toY) / 2);
    rt.pointerMove(320, toY);
    rt.pointerUp(320, toY);
    clock.advance(50);
  }
  // Buttons count from 1 in the order the alert lists them, so with "はい" and "いいえ" the answer 2
  // declines.
  void answer(int button) {
    ASSERT_TRUE(rt.native.answerAlert(button));
    clock.advance(50);
  }
  // Searches the whole trace since the fixture was built, so a line from an earlier step of the
  // same test matches as well.
  bool traced(const std::string& line) const { return trace.str().find(line) != std::string::npos; }
  void enterAlbum(const json& params = nullptr) {
    app->sceneFlow.changeScene(scenes::album, {0, params});
    clock.advance(50);
  }
  // The working copy of a list, edited before the album loads it.
  void editList(const char* base, const std::function<void(json&)>& edit) {
    // Starts from the resource each time, not from the last working copy. A second edit of the
    // same list therefore replaces the first instead of adding to it.
    json list = json::parse(*app->lib.readText(std::string("Json/") + base + ".json", platform::Base::Resource));
    edit(list);
    app->lib.writeText(std::string(base) + ".txt", list.dump());
  }
  // Opens the short-story list of stage 1 with `ss_id` stories opened.
  void openStage1(int ssId) {
    // Index and id agree in this list because the prologue takes index 0 as id 0; `l[1]` is the
    // chapter tapped below as id 1.
    editList("story_data", [ssId](json& l) { l[1].update({{"unlock", 1}, {"ss_id", ssId}}); });
    enterAlbum();
    tap(area("unlock", 1));
    ASSERT_EQ(rt.scenes.overlayName(), "Controller.album_list");
  }
};

}  // namespace

TEST_F(AlbumTest, ALockedChapterExplainsWhatOpensIt) {
  struct Case {
    const char* name;
    json conditions;
    const char* message;
  };
  const Case cases[] = {
      {"its own text", "第1話をクリアすると開放されます。", "第1話をクリアすると開放されます。"},
      {"none", nullptr, "まだこのストーリーは見ることができません。"},
      {"an empty text", "", "まだこのストーリーは見ることができません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editList("story_data", [&c](json& l) {
      // A null case stands for an entry with no `conditions` key at all, which must give the same
      // default message as an empty text.
      if (c.conditions.is_null()) l[2].erase("conditions");
      else l[2]["conditions"] = c.conditions;
    });
    enterAlbum();
    tap(area("lock", 2));
    EXPECT_TRUE(traced("alert shown \"☆未開放のストーリー☆\" \"" + std::string(c.message) + "\" [\"OK\"]"));
    answer(1);
    EXPECT_TRUE(rt.scenes.overlayName().empty());
  }
  EXPECT_TRUE(app->ads.showing_ads.count("album_footer"));
  // Test mode opens every chapter.
  app->flags.isTested = true;
  enterAlbum();
  EXPECT_TRUE(areas("lock").empty());
  // One open area for each entry of the model, the prologue included.
  EXPECT_EQ(areas("unlock").size(), app->story_model.data.size());
}

TEST_F(AlbumTest, TheShortStoriesOpenUpToTheStagesCount) {
  struct Case {
    int ssId;
    bool testMode;
    std::size_t open;
  };
  // A stage has ten short stories. The last case has none opened by its count, yet test mode opens
  // all ten.
  for (const Case c : {Case{0, false, 0}, Case{3, false, 3}, Case{10, false, 10}, Case{0, true, 10}}) {
    SCOPED_TRACE(testing::Message() << "ss_id " << c.ssId << (c.testMode ? " in test mode" : ""));
    app->flags.isTested = c.testMode;
    openStage1(c.ssId);
    EXPECT_EQ(areas("unlock").size(), c.open);
    EXPECT_EQ(areas("lock").size(), 10 - c.open);
    if (c.open > 0) {
      // The open stories are the lowest ids: with a count of 3, id 3 is open and id 4, tapped
      // further down, is locked.
      EXPECT_TRUE(area("unlock", static_cast<int>(c.open)));
    }
  }
  // A locked short story has no conditions of its own.
  app->flags.isTested = false;
  openStage1(3);
  tap(area("lock", 4));
  EXPECT_TRUE(traced("\"☆未開放のストーリー☆\" \"まだこのストーリーは見ることができません。\""));
}

TEST_F(AlbumTest, AWatchedVideoReadsTheChosenShortStoryAgain) {
  json readerParams;
  auto reader = std::make_shared<platform::Scene>();
  // Takes the place of the real reader and keeps the params it is shown with, so the test can tell
  // both when the reader opens and for which story.
  reader->on(platform::ScenePhase::WillShow,
             [&readerParams](platform::Scene&, const platform::SceneEvent& e) { readerParams = e.params; });
  rt.scenes.registerScene("Controller.screen", reader);
  openStage1(10);

  // A video completing before anything was chosen reads nothing.
  app->ads.dispatchEvent({"reward"});
  EXPECT_FALSE(rt.native.alertOpen());

  tap(area("unlock", 2));
  EXPECT_TRUE(traced("alert shown \"☆ストーリーを見返す☆\" \"動画を見るとストーリーを見返すことができます。\" [\"はい\",\"いいえ\"]"));
  // Remembered so that declining can be shown to leave the same music playing, not music stopped
  // and started again.
  const auto loop = app->sound.loopPlayer;
  answer(2);
  EXPECT_FALSE(app->ads.showing_ads.count("rewardedVideo"));
  EXPECT_EQ(app->sound.loopPlayer, loop);
  EXPECT_EQ(rt.scenes.overlayName(), "Controller.album_list");

  tap(area("unlock", 5));
  answer(1);
  EXPECT_TRUE(app->ads.showing_ads.count("rewardedVideo"));
  EXPECT_EQ(app->sound.loopPlayer, 0) << "the music stops for the video";
  // Dispatched by hand in place of a video that has played to its end.
  app->ads.dispatchEvent({"reward", {{"type", "webviewAds"}}});
  EXPECT_EQ(rt.native.topAlertTitle(), "☆動画視聴完了☆");
  EXPECT_TRUE(traced("\"☆動画視聴完了☆\" \"ストーリーを読み返します\" [\"OK\"]"));
  EXPECT_NE(app->sound.loopPlayer, 0) << "the album music is back";
  EXPECT_TRUE(readerParams.is_null()) << "the reader waits for the alert";
  answer(1);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
  // `id` is the stage and `ss_id` the story. The 5 shows that the later choice counts, not the 2
  // that was declined.
  EXPECT_EQ(readerParams, (json{{"id", 1}, {"ss_id", 5}, {"epilogue", false}}));
}

TEST_F(AlbumTest, TheShortStoryListGoesBackToEitherTab) {
  openStage1(1);
  tap(area("still"));
  EXPECT_TRUE(rt.scenes.overlayName().empty());
  EXPECT_EQ(scene.tab(), "still");
  EXPECT_EQ(scene.view().stillBtn(), 1);
  openStage1(1);
  tap(area("back"));
  EXPECT_TRUE(rt.scenes.overlayName().empty());
  EXPECT_EQ(scene.tab(), "story");
  // With the list closed, `area` searches the whole stage again, so this is chapter 1 and not
  // short story 1.
  EXPECT_TRUE(area("unlock", 1));
}

TEST_F(AlbumTest, OpeningOnTheStillTabMarksItAndTheTabsSwitchOnlyOnce) {
  enterAlbum({{"type", "still"}});
  EXPECT_EQ(scene.view().stillBtn(), 1);
  EXPECT_EQ(scene.view().storyBtn(), 0);
  EXPECT_EQ(scene.view().shownTab(), "still");
  // No still has been unlocked in this test, so each entry of the model shows as locked.
  EXPECT_EQ(areas("lock-album").size(), app->still_model.data.size());
  EXPECT_TRUE(areas("lock").empty());

  tap(area("story"));
  EXPECT_EQ(scene.view().storyBtn(), 1);
  EXPECT_EQ(scene.view().stillBtn(), 0);
  EXPECT_EQ(scene.view().shownTab(), "story");
  const auto first = area("lock", 2);
  tap(area("story"));
  // Compares object identity: a rebuilt list would look the same but hold new objects.
  EXPECT_EQ(area("lock", 2), first) << "the active tab's list is not built again";
}

TEST_F(AlbumTest, StillsSitThreeToARowAndOnlyUnlockedOnesOpen) {
  // Stills count from id 1, so index 3 is still 4 and index 4 is still 5, unlike the chapters,
  // whose ids start at 0.
  editList("still_data", [](json& l) {
    l[3]["unlock"] = "1";  // a number stored as text counts
    l[4]["unlock"] = 1;
  });
  app->flags.isTested = true;  // opens chapters, never stills
  enterAlbum({{"type", "still"}});
  const auto one = area("lock-album", 1), two = area("lock-album", 2), four = area("unlock-album", 4);
  ASSERT_TRUE(one && two && four);
  EXPECT_TRUE(area("unlock-album", 5));
  EXPECT_EQ(areas("unlock-album").size(), 2u);
  const auto b1 = one->contentBounds(), b2 = two->contentBounds(), b4 = four->contentBounds();
  EXPECT_FLOAT_EQ(b4.xMin, b1.xMin) << "still 4 is in the first column";
  EXPECT_GE(b4.yMin, b1.yMax) << "of the second row";
  EXPECT_FLOAT_EQ(b2.yMin, b1.yMin);
  EXPECT_GE(b2.xMin, b1.xMax);

  // Tapped while test mode is on: the locked still must explain itself and leave the album
  // showing, since still 4 is tapped next.
  tap(one);
  EXPECT_TRUE(traced("alert shown \"☆未開放のスチル☆\" \"このスチルはまだ見ることができません。\" [\"OK\"]"));
  answer(1);
  tap(four);
  EXPECT_EQ(app->sceneFlow.currentSceneName(), scenes::still);
  // Opening the scene is not enough; the viewer must also have built its first picture.
  ASSERT_TRUE(viewer.view().picture(1));
}

TEST_F(AlbumTest, TheChapterListScrollsToItsLastChapterAndADragIsNoTap) {
  enterAlbum();
  const float H = app->config.H;
  const auto last = area("lock", 16);
  ASSERT_TRUE(last);
  EXPECT_GT(last->contentBounds().yMin, H) << "below the screen at first";
  drag(800, 300);
  EXPECT_FALSE(rt.native.alertOpen()) << "a drag over an entry taps nothing";
  // Five drags of 650 are meant to run past the end, so the resting place checked next is the
  // list's own limit and not the length of the drags.
  for (int i = 0; i < 5; ++i) drag(900, 250);
  const auto b = last->contentBounds();
  EXPECT_LE(b.yMax, H - 233) << "above the bottom placement";
  // The lower bound catches scrolling too far: the gap under the last chapter must stay smaller
  // than one row.
  EXPECT_GT(b.yMax, H - 233 - AlbumFrame::kRowPitch);
  for (int i = 0; i < 5; ++i) drag(300, 900);
  const auto prologue = area("unlock", 0);
  ASSERT_TRUE(prologue) << "the prologue is open from the start";
  EXPECT_FLOAT_EQ(prologue->contentBounds().yMin, 208 + 20) << "back at the top, and no further";
}

TEST_F(AlbumTest, TheViewerAlternatesItsPicturesAndSavesTheFirst) {
  // The viewer is entered directly here, without the album first, so the test loads the stills
  // itself.
  app->still_model.init();
  app->sceneFlow.changeScene(scenes::still, {0, {{"id", 3}}});
  clock.advance(50);
  auto first = viewer.view().picture(1), second = viewer.view().picture(2);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(app->ads.showing_ads.count("still_footer"));
  // Begins 50 ms after entry with the second picture already showing, then samples one turn apart,
  // so each step must find the pair swapped.
  for (bool secondShows : {true, false, true, false}) {
    EXPECT_EQ(second->isVisible, secondShows);
    EXPECT_NE(first->isVisible, secondShows);
    clock.advance(still_view::kTurnMs);
  }

  // Built before the tap because the name carries the current time, and `tap` moves the clock on
  // by 50 ms after the release.
  const std::string name = "Picture-" + std::to_string(rt.now()) + ".jpg";
  tap(area("save"));
  // Saving has two stages: the file is in the temporary folder at once, and reaches Pictures, with
  // the alert, only after the delay. The delay must stay longer than the 50 ms `tap` adds, or the
  // next two checks fail.
  EXPECT_TRUE(fs::exists(settings.temporary / name));
  EXPECT_FALSE(fs::exists(documents() / "Pictures" / name));
  EXPECT_FALSE(rt.native.alertOpen());
  clock.advance(still::kSaveDelayMs);
  EXPECT_TRUE(fs::exists(documents() / "Pictures" / name));
  EXPECT_TRUE(traced("photo-library " + name));
  EXPECT_TRUE(traced("alert shown \"\" \"スチルを保存しました\" [\"OK\"]"));
  const auto saved = rt.display.loadPicture(documents() / "Pictures" / name);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 640) << "the picture at its own size";
  answer(1);

  // Entered without params, the album opens on its chapters, so the still tab found after closing
  // comes from the viewer.
  enterAlbum();
  app->sceneFlow.changeScene(scenes::still, {0, {{"id", 3}}});
  clock.advance(50);
  tap(area("close"));
  EXPECT_EQ(app->sceneFlow.currentSceneName(), scenes::album);
  EXPECT_EQ(scene.tab(), "still") << "whichever tab the album showed before";
}

TEST_F(AlbumTest, ASaveThatCannotReachThePicturesFolderSaysSo) {
  // A plain file takes the name of the folder, so nothing can be written beneath it and the second
  // stage of the save has to fail.
  ASSERT_TRUE(platform::Files::writeAtomic(documents() / "Pictures", "not a folder"));
  app->still_model.init();
  app->sceneFlow.changeScene(scenes::still, {0, {{"id", 1}}});
  clock.advance(50);
  tap(area("save"));
  clock.advance(still::kSaveDelayMs);
  EXPECT_TRUE(traced("alert shown \"\" \"スチルを保存できませんでした\" [\"OK\"]"));
  // The failed copy must not be reported to the photo library either.
  EXPECT_FALSE(traced("photo-library"));
}
