// Hostile server answers and damaged saved files, kept in tests/corpus/, replayed through a whole
// start: nothing may crash or throw, the game stays in one of its scenes, and every record it
// leaves decodes.
#include <gtest/gtest.h>

#include <fstream>

#include "Controller/scene_base.hpp"
#include "Module/seeded_list.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = SOLVANE_TEST_CORPUS;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every case of one corpus folder: the folder's name (the target) and the case's file.
std::vector<std::pair<std::string, fs::path>> cases(const char* kind) {
  std::vector<std::pair<std::string, fs::path>> out;
  for (const auto& target : fs::directory_iterator(kCorpus / kind))
    for (const auto& file : fs::directory_iterator(target.path())) out.emplace_back(target.path().filename(), file.path());
  std::sort(out.begin(), out.end());
  return out;
}

struct CorpusTest : AppFixture {
  std::string hostilePath, hostileBody;

  CorpusTest() {
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
      platform::HttpResponse a;
      a.status = 200;
      a.isError = false;
      const json profile = {{"uid", 8}, {"token", "tk"}, {"login_num", 3}};
      if (!hostilePath.empty() && r.url.ends_with(hostilePath)) a.body = hostileBody;
      else if (r.url.ends_with("story.php")) a.body = json::array({json::array({0, 0, 1, "", "line"})}).dump();
      else if (r.url.ends_with("register.php") || r.url.ends_with("user/init.php"))
        a.body = json{{"result", "success"}, {"type", "login"}, {"profile", profile}}.dump();
      else if (r.url.ends_with("ads/init.php")) a.body = json{{"result", "success"}}.dump();
      else a.body = "[]";
      return std::pair{a, 20.0};
    }));
  }
  // Two virtual minutes of the start, answering every alert with its first button.
  void play() {
    app->run();
    for (int step = 0; step < 120; ++step) {
      clock.advance(1000);
      if (rt.native.alertOpen()) rt.native.answerAlert(1);
    }
    EXPECT_NE(app->scene(app->sceneFlow.currentSceneName()), nullptr) << app->sceneFlow.currentSceneName();
    for (const char* record : {"playerInfo.txt", "userInfo.txt", "story_data.txt", "still_data.txt", "doll_data.txt",
                               "charge_data.txt"}) {
      if (auto text = app->lib.readText(record)) {
        EXPECT_FALSE(json::parse(*text, nullptr, false).is_discarded()) << record;
      }
    }
    EXPECT_TRUE(app->playerInfo.playerInfoData.is_object());
  }
};

}  // namespace

TEST_F(CorpusTest, HostileAnswersNeitherCrashNorStopTheGame) {
  for (const auto& [target, file] : cases("answers")) {
    SCOPED_TRACE(target + "/" + file.filename().string());
    app = nullptr;
    app = std::make_unique<App>(rt, "", true);
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    fs::remove_all(documents());
    fs::create_directories(documents());
    hostilePath = target;
    std::replace(hostilePath.begin(), hostilePath.end(), '_', '/');
    hostileBody = readAll(file);
    EXPECT_NO_THROW(play());
    // Neither the pictures nor the hero's comments are needed to play.
    if (target == "assets_res.php" || target == "resource_avatar.php") {
      EXPECT_EQ(app->sceneFlow.currentSceneName(), "Controller.screen");
    }
  }
}

TEST_F(CorpusTest, DamagedSavedFilesNeitherCrashNorStopTheGame) {
  for (const auto& [target, file] : cases("files")) {
    SCOPED_TRACE(target + "/" + file.filename().string());
    app = nullptr;
    fs::remove_all(documents());
    fs::create_directories(documents());
    fs::copy_file(file, documents() / target);
    app = std::make_unique<App>(rt, "", true);
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    EXPECT_NO_THROW(play());
  }
}

// A damaged list keeps what its readable records had opened: the whole records of a list that
// decodes, or the whole leading records of one cut off, each onto the shipped record at its
// position when the ids agree. Carried fields only ever rise above the shipped values.
TEST_F(CorpusTest, DamagedListsKeepWhatTheirReadableRecordsOpened) {
  struct Expect {
    std::size_t position;
    const char* field;
    int value;
  };
  struct Case {
    const char* target;
    const char* file;
    std::vector<Expect> expect;
  } cases[] = {
      // Stage 0 is open with two short stories for everyone: a copy saying less lowers nothing.
      {"story_data.txt", "truncated.json",
       {{0, "unlock", 1}, {0, "ss_id", 2}, {1, "unlock", 1}, {1, "ss_id", 7}, {2, "ss_id", 3}, {3, "unlock", 0}}},
      // Numeric text reads as numbers, a count beyond 10 is held at 10, a record with a field of
      // the wrong type gives nothing.
      {"story_data.txt", "wrong-shape.json",
       {{1, "unlock", 1}, {1, "ss_id", 5}, {2, "unlock", 0}, {2, "ss_id", 0}, {4, "unlock", 1}, {4, "ss_id", 10}}},
      // A record at the wrong position (its id says stage 5) is not taken for stage 0 or 5.
      {"story_data.txt", "shifted.json", {{0, "ss_id", 2}, {1, "unlock", 1}, {1, "ss_id", 6}, {5, "unlock", 0}}},
      // Cut off inside a text: the record it was in is lost, those before it are whole.
      {"story_data.txt", "cut-in-text.json", {{0, "ss_id", 3}, {1, "unlock", 0}}},
      {"story_data.txt", "wrong-types.json", {{0, "ss_id", 2}, {1, "unlock", 0}, {2, "unlock", 0}}},
      {"still_data.txt", "truncated.json", {{0, "unlock", 1}, {1, "unlock", 1}, {2, "unlock", 0}}},
      {"still_data.txt", "wrong-types.json", {{0, "unlock", 0}, {1, "unlock", 0}}},
      // Doll 2's flag is no number; doll 3 lacks the fields it may lack.
      {"doll_data.txt", "wrong-shape.json", {{0, "unlock", 1}, {1, "unlock", 0}, {2, "unlock", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + "/" + c.file);
    fs::remove_all(documents());
    fs::create_directories(documents());
    const std::string damaged = readAll(kCorpus / "files" / c.target / c.file);
    fs::copy_file(kCorpus / "files" / c.target / c.file, documents() / c.target);
    const std::string target = c.target;
    if (target == "story_data.txt") app->story_model.init();
    if (target == "still_data.txt") app->still_model.init();
    if (target == "doll_data.txt") app->doll_model.init(nullptr);
    EXPECT_EQ(readAll(documents() / (target + ".bad")), damaged);
    const json saved = json::parse(readAll(documents() / target), nullptr, false);
    const json shipped = json::parse(readAll(fs::path(SOLVANE_TEST_RESOURCES) / "Json" /
                                             (target.substr(0, target.size() - 4) + ".json")));
    ASSERT_TRUE(saved.is_array());
    ASSERT_EQ(saved.size(), shipped.size());
    for (const Expect& e : c.expect) EXPECT_EQ(saved[e.position].value(e.field, -1), e.value) << e.position << " " << e.field;
    // Everything but the carried fields is the shipped list's.
    for (std::size_t i = 0; i < saved.size(); ++i) {
      for (const auto& [field, value] : shipped[i].items()) {
        if (field == "unlock" || field == "ss_id") continue;
        EXPECT_EQ(saved[i][field], value) << i << " " << field;
      }
    }
  }
}

// A copy whose records are all whole is the player's list as it stands, numeric text included.
TEST_F(CorpusTest, AWholeListIsKeptAsItIs) {
  const std::string whole = R"([{"id": 0, "unlock": 1, "ss_id": "4"}, {"id": 1, "unlock": "1", "ss_id": 1}])";
  std::ofstream(documents() / "story_data.txt") << whole;
  app->story_model.init();
  EXPECT_EQ(app->story_model.data, json::parse(whole));
  EXPECT_FALSE(fs::exists(documents() / "story_data.txt.bad"));
}

TEST(LeadingElements, TheWholeElementsBeforeTheDamage) {
  struct Case {
    const char* text;
    json expect;
  } cases[] = {
      {R"([1, {"a": "x,]}\"["}, [2, 3]])", json::parse(R"([1, {"a": "x,]}\"["}, [2, 3]])")},
      {R"( [ {"a": 1} , {"b": )", json::parse(R"([{"a": 1}])")},
      {R"([{"a": 1}, {"b": 2})", json::parse(R"([{"a": 1}, {"b": 2}])")},
      {R"([{"a": 1}, nul, {"c": 3}])", json::parse(R"([{"a": 1}])")},
      {R"([{"a": "\)", json::array()},
      {R"({"a": [1, 2]})", json::array()},
      {"", json::array()},
      {"[]", json::array()},
  };
  for (const Case& c : cases) EXPECT_EQ(json(leadingElements(c.text)), c.expect) << c.text;
}
