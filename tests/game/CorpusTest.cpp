// Hostile server answers and damaged saved files, kept in tests/corpus/, replayed through a whole
// start: nothing may crash or throw, the game stays in one of its scenes, and every record it
// leaves decodes.
#include <gtest/gtest.h>

#include <fstream>

#include "Controller/scene_base.hpp"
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
