/*
 * Checks how a request path becomes a route and how a JSON file becomes the server's
 * configuration. Routing is tested as a plain function from path to optional route. The
 * configuration tests write a server.json into a temporary folder, load it with Config::fromFile
 * and compare the fields, or the exception's text when the file is refused. Since that file is
 * rewritten for each load, a test has to finish loading one text before it writes the next.
 * Relative paths in the file are expected to resolve against the folder it lies in.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "server/Routing.hpp"
#include "server/Server.hpp"
#include "support/Fixture.hpp"

using testing_support::TempDir;

// No route and an empty route differ: the prefix with its closing slash gives "", without it
// nullopt. Doubled slashes inside the prefix are not forgiven, "solvanex" shows that the last
// segment must match whole, and a slash at the end of the route is kept.
TEST(ServerRouting, CollapsesSlashesOnlyUnderThePrefix) {
  const struct {
    const char* path;
    std::optional<std::string> route;
  } cases[] = {
      {"/side/ternoka/solvane/resource/story.php", "resource/story.php"},
      {"/side/ternoka/solvane//resource/story.php", "resource/story.php"},
      {"/side/ternoka/solvane/user///init.php", "user/init.php"},
      {"/side/ternoka/solvane/user/init.php/", "user/init.php/"},
      {"/side/ternoka/solvane/", ""},
      {"/side/ternoka/solvane", std::nullopt},
      {"/side/ternoka//solvane/user/init.php", std::nullopt},
      {"/side/ternoka/solvanex/user/init.php", std::nullopt},
      {"/user/init.php", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(server::gameRoute(c.path), c.route) << c.path;
}

namespace {

std::filesystem::path writeConfig(const TempDir& dir, const std::string& text) {
  const auto file = dir.path() / "server.json";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // caller reads the file.
  std::ofstream(file) << text;
  return file;
}

}  // namespace

TEST(ServerConfig, FileOverridesSomeKeysAndKeepsTheRest) {
  TempDir dir;
  const auto c = server::Config::fromFile(writeConfig(dir, R"({
    "listen_port": 8080, "db": "data/users.db", "content": "/srv/content", "max_field": 100,
    "log_requests": false, "profile_defaults": {"ads_type": "video", "extra": 2}, "threads": 8,
    "ledger": {"start_items": 5, "settled_deal_days": 2, "shares": {"roulette": {"cooldown": 60}, "login": {"items": 2}}}})"));
  EXPECT_EQ(c.listen_host, "127.0.0.1");
  EXPECT_EQ(c.listen_port, 8080);
  // A relative path is joined to the config's folder; the absolute content path below stays as
  // written.
  EXPECT_EQ(c.db, dir.path() / "data/users.db");
  EXPECT_EQ(c.content, "/srv/content");
  // The file does not name max_body, so the built-in 65536 bytes stay.
  EXPECT_EQ(c.max_body, 64u * 1024);
  EXPECT_EQ(c.max_field, 100u);
  EXPECT_FALSE(c.log_requests);
  // profile_defaults is merged key by key: ads_type is replaced, extra is added and the other
  // built-in settings remain.
  nlohmann::json expected = server::defaultProfileSettings();
  expected["ads_type"] = "video";
  expected["extra"] = 2;
  EXPECT_EQ(c.profile_defaults, expected);
  EXPECT_EQ(c.threads, 8u);
  EXPECT_EQ(c.ledger.start_items, 5);
  EXPECT_EQ(c.ledger.review_items, 1);
  EXPECT_EQ(c.ledger.day_utc_offset, 9 * 3600);
  EXPECT_EQ(c.ledger.deals.open_deals, 16);
  // The file counts days and the setting seconds: 2 days become 172800.
  EXPECT_EQ(c.ledger.deals.settled_seconds, 2 * 86400);
  using Rule = server::ShareRule;
  // Shares merge by field as well: roulette names only its cooldown and keeps 1 item and a limit
  // of 10, login names only its items, and rewarded_video, which the file leaves out, is still
  // there.
  const std::map<std::string, Rule, std::less<>> shares = {
      {"login", Rule{.items = 2, .daily_limit = 10, .cooldown = 0}},
      {"rewarded_video", Rule{.items = 1, .daily_limit = 10, .cooldown = 0}},
      {"roulette", Rule{.items = 1, .daily_limit = 10, .cooldown = 60}},
  };
  EXPECT_EQ(c.ledger.shares, shares);

  // A PostgreSQL address is taken as it is, not as a file beside the config.
  const auto pg = server::Config::fromFile(writeConfig(dir, R"({"db": "postgresql://game@db.internal/solvane", "db_connections": 4})"));
  EXPECT_EQ(pg.db.string(), "postgresql://game@db.internal/solvane");
  EXPECT_EQ(pg.db_connections, 4u);
  // The video key: the database's unless the config names a key or a key file.
  EXPECT_TRUE(pg.video_key.empty() && pg.video_key_file.empty());
  const auto keyed = server::Config::fromFile(writeConfig(dir, R"({"video_key_file": "keys/video.key"})"));
  EXPECT_EQ(keyed.video_key_file, dir.path() / "keys/video.key");
  // This key has 32 characters, the shortest length accepted.
  const auto given = server::Config::fromFile(writeConfig(dir, R"({"video_key": "0123456789abcdef0123456789abcdef"})"));
  EXPECT_EQ(given.video_key, "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(given.video_key_file.empty());
}

TEST(ServerConfig, BadFilesAreRefusedWithTheFileAndTheReason) {
  TempDir dir;
  // Each reason is a part of the message, not the whole. Nested keys are reported by their dotted
  // path, such as ledger.shares.roulette.item. The rows cover misspelt keys, wrong types (a port
  // given as "80" is not converted) and values just out of range: start_items may be 0, while
  // threads and open_deals start at 1.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "must hold a JSON object"},
      {R"({"listen_prot": 1})", "unknown key \"listen_prot\""},
      {R"({"listen_port": 70000})", "listen_port"},
      {R"({"listen_port": "80"})", "listen_port"},
      {R"({"db": 3})", "db must be a string"},
      {R"({"max_body": 0})", "max_body"},
      {R"({"max_field": -5})", "max_field"},
      {R"({"profile_defaults": []})", "profile_defaults must be an object"},
      {R"({"log_requests": 1})", "log_requests"},
      {R"({"threads": 0})", "threads must be a whole number from 1"},
      {R"({"ledger": []})", "ledger must be an object"},
      {R"({"ledger": {"bonus": 1}})", "unknown key \"ledger.bonus\""},
      {R"({"ledger": {"start_items": -1}})", "ledger.start_items must be a whole number from 0"},
      {R"({"ledger": {"day_utc_offset": 86400}})", "ledger.day_utc_offset"},
      {R"({"ledger": {"open_deals": 0}})", "ledger.open_deals must be a whole number from 1"},
      {R"({"lockout": {"tries": 3}})", "unknown key \"lockout.tries\""},
      {R"({"lockout": {"window_seconds": 0}})", "lockout.window_seconds must be a whole number from 1"},
      {R"({"ledger": {"shares": {"roulette": 1}}})", "ledger.shares.roulette must be an object"},
      {R"({"ledger": {"shares": {"roulette": {"item": 1}}}})", "unknown key \"ledger.shares.roulette.item\""},
      {R"({"ledger": {"shares": {"roulette": {"items": 0}}}})", "ledger.shares.roulette.items must be a whole number from 1"},
      {R"({"video_key": "short"})", "video_key must be at least 32 characters"},
  };
  for (const auto& c : cases) {
    const auto file = writeConfig(dir, c.text);
    try {
      server::Config::fromFile(file);
      // Reached only when nothing was thrown; an exception of a type other than runtime_error
      // leaves the loop and fails the test.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // A missing file is an error too and does not fall back to the defaults.
  EXPECT_THROW(server::Config::fromFile(dir.path() / "missing.json"), std::runtime_error);
}
