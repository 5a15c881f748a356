#pragma once
// A headless start of the whole game for the fuzz targets: a runtime made once, a fresh App and
// documents folder per input, a server whose answers the target chooses, half a virtual minute
// of play answering every alert with its first button. A saved file the game wrote that does not
// decode is a fault (the target stops the process); one it has not touched yet is left alone.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/App.hpp"
#include "platform/Http.hpp"
#include "platform/Runtime.hpp"
#include "platform/headless/Headless.hpp"
#include "support/Dirs.hpp"

namespace fuzzing {

using Answer = std::function<std::string(const std::string& url)>;

class GameStart {
 public:
  GameStart() : rt_(testing_support::testSettings(dir_.path())), clock_(rt_) {}

  // Plays a start with the documents folder prepared by `prepare` and the answers of `answer`.
  void play(const std::function<void(const std::filesystem::path&)>& prepare, const Answer& answer, const std::string& untouched = {}) {
    const auto documents = dir_.path() / "documents";
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);
    prepare(documents);
    rt_.setHttp(std::make_unique<platform::ScriptedTransport>([answer](const platform::HttpRequest& r) {
      platform::HttpResponse a;
      a.status = 200;
      a.isError = false;
      a.body = answer(r.url);
      return std::pair{a, 20.0};
    }));
    auto app = std::make_unique<game::App>(rt_, "", true);
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    app->run();
    for (int step = 0; step < 30; ++step) {
      clock_.advance(1000);
      if (rt_.native.alertOpen()) rt_.native.answerAlert(1);
    }
    for (const char* record : {"playerInfo.txt", "userInfo.txt", "story_data.txt", "still_data.txt", "doll_data.txt", "charge_data.txt"})
      if (auto text = app->lib.readText(record); text && *text != untouched && nlohmann::json::parse(*text, nullptr, false).is_discarded()) {
        std::fprintf(stderr, "fuzz: %s does not decode after the start\n", record);
        std::abort();
      }
    app.reset();
  }

  // A login answer the start can go on with.
  static std::string login() {
    return nlohmann::json{{"result", "success"}, {"type", "login"}, {"profile", {{"uid", 8}, {"token", "tk"}, {"login_num", 3}}}}.dump();
  }

 private:
  testing_support::TempDir dir_;
  platform::Runtime rt_;
  platform::Headless clock_;
};

}  // namespace fuzzing
