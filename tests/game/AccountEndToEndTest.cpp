/*
 * Starts a game server on a free-standing temporary directory and plays whole runs of the game
 * against it. A run builds its own runtime and App and drops them at the end, so what one run
 * passes to the next lies in the files under that directory and in the server's database. The
 * checks compare the account events each run heard and the user data it ended with.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "server/Server.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::TempDir;

// The start-up's account steps over real HTTP against the game server on loopback.
struct AccountEndToEnd : ::testing::Test {
  TempDir dir;
  std::unique_ptr<server::Server> srv;
  std::string address;

  void SetUp() override {
    server::Config c;
    c.db = dir.path() / "server.db";
    c.content = dir.path() / "content";
    c.log_requests = false;
    srv = std::make_unique<server::Server>(c);
    srv->start();
    address = "http://127.0.0.1:" + std::to_string(srv->port()) + "/";
  }

  // One run of the game: the entry, then virtual time until both account answers are in.
  struct Run {
    std::vector<std::string> types;
    json userInfo;
  };
  Run start() {
    auto settings = testing_support::testSettings(dir.path());
    platform::Runtime rt(settings);
    platform::Headless clock(rt);
    App app(rt, address, false);
    Run run;
    auto l = makeListener([&](const Event& e) {
      if (e.name == "user_model-initListener") run.types.push_back(e.text("type"));
    });
    app.user_model.addEventListener(l);
    app.run();
    // "cacheData" comes before the server's answer, so it does not end the wait. A refused login
    // leaves it as the last type, and such a run ends at the 20000 limit instead.
    clock.runUntil([&] { return rt.http().inFlight() == 0 && !run.types.empty() && run.types.back() != "cacheData"; },
                   20000);
    run.userInfo = app.user_model.userInfoData;
    return run;
  }
};

TEST_F(AccountEndToEnd, RegistersOnceThenLogsInWithTwoEventsEachTime) {
  const Run first = start();
  EXPECT_EQ(first.types, std::vector<std::string>{"register"});
  ASSERT_TRUE(first.userInfo.contains("token"));
  const std::string token = first.userInfo["token"];
  EXPECT_EQ(token.size(), 64u);
  for (int i = 0; i < 2; ++i) {
    const Run again = start();
    EXPECT_EQ(again.types, (std::vector<std::string>{"cacheData", "login"}));
    EXPECT_EQ(again.userInfo["id"], first.userInfo["id"]);
    // Registering does not count as a login: the first run after it reports 1, the second 2.
    EXPECT_EQ(again.userInfo["login_num"], i + 1);
  }
  srv.reset();  // flush and close the database before reading its bytes
  std::ifstream db(dir.path() / "server.db", std::ios::binary);
  std::stringstream bytes;
  bytes << db.rdbuf();
  EXPECT_EQ(bytes.str().find(token), std::string::npos);
}

TEST_F(AccountEndToEnd, AWrongTokenIsRefusedAndTheStoredAccountStays) {
  start();
  auto settings = testing_support::testSettings(dir.path());
  const auto file = settings.documents / "userInfo.txt";
  std::ifstream in(file);
  json stored = json::parse(in);
  in.close();
  // Keeps the 64 characters of a real token, so the length is not what gets refused.
  stored["token"] = std::string(64, '0');
  std::ofstream(file) << stored.dump();
  const Run refused = start();
  EXPECT_EQ(refused.types, std::vector<std::string>{"cacheData"});
  std::ifstream after(file);
  // The file still holds what this test wrote: a refusal neither clears the account nor registers
  // a new one.
  EXPECT_EQ(json::parse(after)["token"], std::string(64, '0'));
}
