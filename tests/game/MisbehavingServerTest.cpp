// A server that answers every request with an empty 200, over real HTTP on loopback: the game
// asks it again slowly (a dozen times a minute at most, the push registration, which runs beside
// the start, counted apart), never in a tight loop, and goes on playing without it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Module/network.hpp"
#include "Module/print.hpp"
#include "server/Server.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::TempDir;

namespace {

struct EmptyAnswers {
  httplib::Server http;
  std::atomic<int> requests{0}, registrations{0};
  std::thread thread;
  int port = 0;

  EmptyAnswers() {
    const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
      ++(req.path.ends_with(notification::kRegistrationPath) ? registrations : requests);
      res.status = 200;
      res.set_content("", "text/html");
    };
    http.Get(".*", answer);
    http.Post(".*", answer);
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
  }
  ~EmptyAnswers() {
    http.stop();
    thread.join();
  }
};

}  // namespace

TEST(MisbehavingServer, EmptyAnswersAreAskedForAtMostADozenTimesAMinute) {
  TempDir dir;
  EmptyAnswers server;
  platform::Settings settings = testing_support::testSettings(dir.path());
  platform::Runtime rt(settings);
  platform::Headless clock(rt);
  App app(rt, "http://127.0.0.1:" + std::to_string(server.port) + "/", false);
  app.run();
  // Five virtual minutes in steps of 100 ms, a player answering every alert at once; the count
  // after each step, so that any minute's requests are a difference of two counts.
  constexpr int kSteps = 3000, kMinute = 600;
  std::vector<int> counts, registrationCounts;
  for (int step = 0; step < kSteps; ++step) {
    clock.advance(100);
    if (rt.native.alertOpen()) rt.native.answerAlert(1);
    counts.push_back(server.requests);
    registrationCounts.push_back(server.registrations);
  }
  for (const auto* c : {&counts, &registrationCounts}) {
    int busiest = (*c)[kMinute - 1];
    for (int step = kMinute; step < kSteps; ++step) busiest = std::max(busiest, (*c)[step] - (*c)[step - kMinute]);
    EXPECT_LE(busiest, 12) << (c == &counts ? "the start's requests" : "the registration");
  }
  // It did ask, and the game is still one of its scenes.
  EXPECT_GT(server.requests, 0);
  EXPECT_NE(app.scene(app.sceneFlow.currentSceneName()), nullptr);
}

// A server that holds every request until the client hangs up: with the clock told of the held
// answers, the request layer's time-out comes on the virtual clock without being waited out in
// real time (which would be half a minute), and its retry reaches the server again.
TEST(MisbehavingServer, HeldAnswersTimeOutOnTheVirtualClock) {
  TempDir dir;
  server::Config config;
  config.db = dir.path() / "server.db";
  config.content = dir.path() / "content";
  config.log_requests = false;
  server::Server srv(config);
  std::atomic<int> asked = 0;
  srv.injectFaults({.pick = [&] {
                      ++asked;
                      return server::Fault::Hold;
                    },
                    .hold = std::chrono::minutes(2)});
  srv.start();
  platform::Settings settings = testing_support::testSettings(dir.path() / "game");
  platform::Runtime rt(settings);
  platform::Headless clock(rt);
  clock.heldOnPurpose([&] { return srv.holding(); });
  Print print(false);
  network layer(rt, print);
  bool answered = false;
  layer.request("http://127.0.0.1:" + std::to_string(srv.port()) + "/side/ternoka/solvane/user/init.php", "POST",
                [&](const Event&) { answered = true; }, {{"uid", "1"}});
  const auto began = std::chrono::steady_clock::now();
  clock.runUntil([&] { return asked >= 2; }, network::kTimeoutMs + 5000);
  EXPECT_GE(asked, 2) << "retried after the time-out";
  EXPECT_GE(clock.elapsed(), network::kTimeoutMs);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << "the time-out was waited out";
  EXPECT_FALSE(answered);
}
