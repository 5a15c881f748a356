// The rose ledger over HTTP on a real database file: consumption against deals, grants, the
// deal journal's settling, and what survives a killed server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <latch>
#include <set>
#include <thread>

#include "server/Endpoints.hpp"
#include "server/Routing.hpp"
#include "server/Server.hpp"
#include "server/ServerProcess.hpp"
#include "server/Backends.hpp"
#include "support/Fixture.hpp"

using nlohmann::json;
using testing_support::balanced;
using testing_support::countAndSum;
using testing_support::Database;
using testing_support::kBackends;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Routes are appended without a separator, so the prefix has to end in a slash.
const std::string kBase(server::kGamePrefix);
// The parallel claims test spells this number out in "start:24" and the next one in "reward:3", so
// they change together.
constexpr std::int64_t kStart = 24;        // a new account's roses here
constexpr std::int64_t kRewardItems = 3;   // the reward product's roses
constexpr int kClients = 8;

struct Account {
  std::string uid, token;

  // uid and token come first in each form, then the fields of the route.
  httplib::MultipartFormDataItems form(const std::vector<std::pair<std::string, std::string>>& fields = {}) const {
    httplib::MultipartFormDataItems items{{"uid", uid, "", ""}, {"token", token, "", ""}};
    for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
    return items;
  }
  std::int64_t id() const { return std::stoll(uid); }
};

// The answer to a POST, or nothing when none came.
std::optional<json> tryPost(httplib::Client& client, const std::string& route, const httplib::MultipartFormDataItems& form) {
  // Refusals also come with status 200 and carry their reason in the JSON, so another status fails
  // the test. No result at all, as when the server dies, gives nullopt.
  const auto res = client.Post(kBase + route, form);
  if (!res) return std::nullopt;
  EXPECT_EQ(res->status, 200) << route << ": " << res->body;
  return json::parse(res->body);
}

json post(httplib::Client& client, const std::string& route, const httplib::MultipartFormDataItems& form) {
  auto answer = tryPost(client, route, form);
  // For callers that cannot go on without an answer; consume uses tryPost instead, because a cut
  // connection is an expected outcome in the killed server test.
  if (!answer) throw std::runtime_error("no answer from " + route);
  return *answer;
}

Account signUp(httplib::Client& client) {
  // The server sends the uid as a number; it is kept as text because forms carry text.
  const json p = post(client, "user/register.php", {{"app_ver", "1", "", ""}}).at("profile");
  return {std::to_string(p.at("uid").get<std::int64_t>()), p.at("token")};
}

// Every call opens a further deal and leaves the rose count alone.
std::string openDeal(httplib::Client& client, const Account& a) { return post(client, "item/get_item.php", a.form()).at("deal_token"); }

std::optional<json> consume(httplib::Client& client, const Account& a, const std::string& transaction, const std::string& deal) {
  return tryPost(client, "item/consume_unmanaged.php",
                 a.form({{"product_id", "-1"}, {"transaction_id", transaction}, {"deal_token", deal}}));
}


// Runs body on kClients threads at once, each with a client of its own.
void together(int port, const std::function<void(int, httplib::Client&)>& body) {
  // No thread passes the latch until all kClients have arrived, so the bodies start together and
  // really compete.
  std::latch start(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i)
    threads.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port);
      start.arrive_and_wait();
      body(i, client);
    });
  // Joining here lets a body refer to the caller's local variables.
  for (auto& t : threads) t.join();
}

server::Config ledgerConfig(const fs::path& root, const std::string& db) {
  server::Config c;
  c.db = db;
  c.content = root / "content";
  c.log_requests = false;
  c.ledger.start_items = kStart;
  return c;
}

class ServerLedger : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test meets the null server or
    // client.
    if (!database.ready()) GTEST_SKIP() << database.whyNot();
    fs::create_directories(dir.path() / "content");
    // Written before the server is built. The {base} mark is replaced when the list is served,
    // which the claims test checks.
    std::ofstream(dir.path() / "content" / "reward.json")
        << json::array({{{"product_id", "flowers"}, {"name", "花屋"}, {"image", "{base}assets/flowers.png"}, {"item", kRewardItems}}});
    server = std::make_unique<server::Server>(ledgerConfig(dir.path(), database.where()));
    server->start();
    port = server->port();
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
  }

  // Two accounts and a deal of each kind: one of a's spent (a holds kStart - 1 roses after it),
  // one of a's open, one of the other's.
  struct Deals {
    Account a, other;
    std::string spent, open, othersDeal;
  };
  // The spending uses transaction "t1", so later consumptions of this account need other names or
  // they count as replays. The next deal that comes with the answer is left unused; the open deal
  // is requested separately.
  Deals dealsOfEachKind() {
    Deals d{signUp(*client), signUp(*client), "", "", ""};
    d.spent = openDeal(*client, d.a);
    EXPECT_EQ(consume(*client, d.a, "t1", d.spent).value().at("result"), "success");
    d.open = openDeal(*client, d.a);
    d.othersDeal = openDeal(*client, d.other);
    return d;
  }

  // The order matters: database needs the folder's path when it is built, and members are
  // destroyed in reverse, so the client and the server are gone before the database and its
  // folder.
  TempDir dir;
  Database database{GetParam(), dir.path()};
  std::unique_ptr<server::Server> server;
  int port = 0;
  std::unique_ptr<httplib::Client> client;
};

}  // namespace

TEST_P(ServerLedger, ParallelConsumersSpendExactlyTheRosesThereAre) {
  const Account a = signUp(*client);
  std::mutex seenMutex;
  // A multiset keeps duplicates: if two clients were both told that 5 roses are left, the
  // comparison fails, where a set would hide it.
  std::multiset<std::int64_t> leftAfter;  // my_item of every success
  // Each client follows its own chain of deals, every success handing it the next. Names such as
  // "c3n0" are unique across clients, so no request passes for a replay of another's.
  together(port, [&](int i, httplib::Client& http) {
    std::string deal = openDeal(http, a);
    // The loop needs no limit: each success takes a rose, so every client is refused in the end.
    for (int n = 0;; ++n) {
      const json answer = consume(http, a, "c" + std::to_string(i) + "n" + std::to_string(n), deal).value();
      if (answer.at("result") != "success") {
        EXPECT_EQ(answer.at("reason"), "Fatal error item is not enough");
        // A refusal has to mean that nothing is left, not that another client got in first.
        EXPECT_EQ(answer.at("my_item"), 0);
        return;
      }
      std::lock_guard lock(seenMutex);
      leftAfter.insert(answer.at("my_item").get<std::int64_t>());
      deal = answer.at("next_deal_token");
    }
  });
  // Each success left a different count: no two consumptions spent the same rose.
  std::multiset<std::int64_t> expected;
  // 24 roses spent one at a time leave 23, 22 and so on down to 0, each once.
  for (std::int64_t left = 0; left < kStart; ++left) expected.insert(left);
  EXPECT_EQ(leftAfter, expected);
  EXPECT_EQ(post(*client, "item/get_item.php", a.form()).at("my_item"), 0);
  EXPECT_EQ(post(*client, "item/get_item.php", a.form()).at("consume_count"), kStart);
  // The stored count and the sum of the ledger rows must agree: 24 at the start and 24 times -1
  // give "0|0".
  EXPECT_EQ(database.countAndSum(a.id()), balanced(0));
  EXPECT_EQ(database.rows("SELECT count(*) FROM ledger WHERE uid = ? AND reason = 'consume'", a.id()), std::vector<std::string>{std::to_string(kStart)});
}

TEST_P(ServerLedger, ParallelClaimsOfOneGrantPayOnce) {
  // All clients send the same claim. A share is identified by its type with the time in it, a
  // reward by its product, and the review needs no field, since an account has only one.
  const struct {
    const char* route;
    std::vector<std::pair<std::string, std::string>> fields;
    std::int64_t paid;
  } claims[] = {
      {"incentive/share.php", {{"type", "roulette-20250101120000"}}, 1},
      {"incentive/share.php", {{"type", "rewarded_video-20250101120000"}}, 1},
      {"incentive/reward.php", {{"product_id", "flowers"}}, kRewardItems},
      {"incentive/review.php", {}, 1},
  };
  const Account a = signUp(*client);
  std::int64_t expected = kStart;
  for (const auto& claim : claims) {
    // Raised before the threads start, so they only read it. The counts run 25, 26, 29, 30.
    expected += claim.paid;
    together(port, [&](int, httplib::Client& http) {
      const json answer = post(http, claim.route, a.form(claim.fields));
      // Every client hears success with the same count, whether its request paid or came after the
      // one that did.
      EXPECT_EQ(answer, json({{"result", "success"}, {"my_item", expected}})) << claim.route;
    });
  }
  EXPECT_EQ(database.countAndSum(a.id()), balanced(expected));
  // One row for each claim, in the order of the claims, though each was sent eight times.
  EXPECT_EQ(database.rows("SELECT reason || ':' || delta FROM ledger WHERE uid = ? ORDER BY id", a.id()),
            (std::vector<std::string>{"start:24", "roulette:1", "rewarded_video:1", "reward:3", "review:1"}));

  const auto list = client->Get(kBase + "resource/reward.php");
  ASSERT_TRUE(list);
  EXPECT_EQ(json::parse(list->body).at(0).at("image"), "http://127.0.0.1:" + std::to_string(port) + kBase + "assets/flowers.png");
}

TEST_P(ServerLedger, AReplayedTransactionPaysOnceAndAnswersAsTheFirstTime) {
  const Account a = signUp(*client);
  const std::string deal = openDeal(*client, a);
  const json first = consume(*client, a, "t1", deal).value();
  EXPECT_EQ(first.at("result"), "success");
  EXPECT_EQ(first.at("my_item"), kStart - 1);
  EXPECT_EQ(first.at("consume_count"), 1);
  // The whole answer is compared, so the replay also hands out the same next deal, and a client
  // that missed the first answer can carry on from it.
  EXPECT_EQ(consume(*client, a, "t1", deal), first);

  const auto share = a.form({{"type", "roulette-20250101120000"}});
  const json granted = post(*client, "incentive/share.php", share);
  // The share brings the count from 23 back to 24.
  EXPECT_EQ(granted, json({{"result", "success"}, {"my_item", kStart}}));
  EXPECT_EQ(post(*client, "incentive/share.php", share), granted);

  // The next deal still works once, and the old one stays spent.
  EXPECT_EQ(consume(*client, a, "t2", first.at("next_deal_token")).value().at("my_item"), kStart - 1);
  // What makes a replay is the transaction, not the deal: a new transaction on the spent deal is
  // refused, where "t1" was answered with success.
  EXPECT_EQ(consume(*client, a, "t3", deal).value().at("reason"), "Fatal error already purchased");
  EXPECT_EQ(database.countAndSum(a.id()), balanced(kStart - 1));
}

TEST_P(ServerLedger, RefusalsAnswerTheExactReasonAndTheCount) {
  // Here a holds 23 roses and has consumed once.
  const auto [a, other, spent, open, othersDeal] = dealsOfEachKind();
  // The consumptions that name a transaction use fresh names, as "t1" would be answered as a
  // replay. Another account's deal gets the same reason as one that does not exist. Since nothing
  // here may use up the open deal, it can still be spent after the loop.
  const struct {
    const char* what;
    const char* route;
    std::vector<std::pair<std::string, std::string>> fields;
    const char* reason;
  } cases[] = {
      {"used deal", "item/consume_unmanaged.php", {{"transaction_id", "x1"}, {"deal_token", spent}}, "Fatal error already purchased"},
      {"unknown deal", "item/consume_unmanaged.php", {{"transaction_id", "x2"}, {"deal_token", "abc"}}, "invalid deal_token"},
      {"another's deal", "item/consume_unmanaged.php", {{"transaction_id", "x3"}, {"deal_token", othersDeal}}, "invalid deal_token"},
      {"no deal", "item/consume_unmanaged.php", {{"transaction_id", "x4"}}, "invalid deal_token"},
      {"no transaction", "item/consume_unmanaged.php", {{"deal_token", open}}, "invalid transaction_id"},
      {"transaction with a colon", "item/consume_unmanaged.php", {{"transaction_id", "share:x"}, {"deal_token", open}}, "invalid transaction_id"},
      {"transaction too long", "item/consume_unmanaged.php", {{"transaction_id", std::string(129, 'a')}, {"deal_token", open}}, "invalid transaction_id"},
      {"type without a time", "incentive/share.php", {{"type", "roulette"}}, "invalid type"},
      {"type with month 13", "incentive/share.php", {{"type", "roulette-20251301000000"}}, "invalid type"},
      {"type with a short time", "incentive/share.php", {{"type", "roulette-2025010100000"}}, "invalid type"},
      {"type the server does not grant", "incentive/share.php", {{"type", "lottery-20250101000000"}}, "invalid type"},
      {"no type", "incentive/share.php", {}, "invalid type"},
      {"unknown product", "incentive/reward.php", {{"product_id", "gold"}}, "invalid product_id"},
      {"no product", "incentive/reward.php", {}, "invalid product_id"},
  };
  for (const auto& c : cases) {
    const json answer = post(*client, c.route, a.form(c.fields));
    EXPECT_EQ(answer.at("result"), "error") << c.what;
    EXPECT_EQ(answer.at("reason"), c.reason) << c.what;
    // A refusal costs nothing: the count stays at 23 through all the rows.
    EXPECT_EQ(answer.at("my_item"), kStart - 1) << c.what;
  }

  // A consumption named like a grant is a consumption, and the grant still pays.
  const std::string next = consume(*client, a, "review", open).value().at("next_deal_token");
  // The consumption took the count to 22 and the grant brings it back to 23.
  EXPECT_EQ(post(*client, "incentive/review.php", a.form()).at("my_item"), kStart - 1);

  std::string deal = next;
  // Spends the remaining 23 roses, each consumption using the deal the one before handed out.
  for (std::int64_t left = kStart - 1; left > 0; --left) deal = consume(*client, a, "all" + std::to_string(left), deal).value().at("next_deal_token");
  // The consume count is 25: one from the setup, one named "review" and these 23, which equals the
  // 24 starting roses plus the one granted.
  EXPECT_EQ(consume(*client, a, "none", deal),
            json({{"result", "error"}, {"reason", "Fatal error item is not enough"}, {"my_item", 0}, {"consume_count", kStart + 1}}));
  EXPECT_EQ(database.countAndSum(a.id()), balanced(0));

  // A real uid with a token that is not its own.
  Account stranger = a;
  stranger.token = std::string(64, '0');
  for (const char* route : {"item/get_item.php", "item/consume_unmanaged.php", "deal/restore.php", "incentive/share.php",
                            "incentive/reward.php", "incentive/review.php"}) {
    // One form serves all the routes. It has no product_id, and the reward route still answers
    // "invalid account", so the account is checked before the fields.
    const json answer = post(*client, route, stranger.form({{"transaction_id", "s"}, {"deal_token", deal}, {"type", "roulette-20250101000000"}}));
    EXPECT_EQ(answer, json({{"result", "error"}, {"reason", "invalid account"}})) << route;
  }
}

TEST_P(ServerLedger, RestoreSettlesConsumedAndOpenDealsButNotUnknownOnes) {
  const auto [a, other, consumed, open, othersDeal] = dealsOfEachKind();
  // owner gives the structured binding a a name of its own, since not every compiler lets a lambda
  // capture a binding directly.
  const auto restore = [&, &owner = a](const std::string& deal) {
    return post(*client, "deal/restore.php", owner.form({{"transaction_id", "t1"}, {"deal_token", deal}}));
  };
  // The second round shows that settling can be repeated: the open deal, void since the first
  // round, still answers as not consumed, and the unknown ones stay unknown.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(restore(consumed), json({{"result", "success"}, {"deletable", true}, {"consumed", true}, {"deal_token", consumed}}));
    EXPECT_EQ(restore(open), json({{"result", "success"}, {"deletable", true}, {"consumed", false}, {"deal_token", open}}));
    for (const std::string& unknown : {std::string("nope"), othersDeal})
      EXPECT_EQ(restore(unknown), json({{"result", "error"}, {"reason", "invalid deal_token"}, {"deletable", false}, {"deal_token", unknown}}));
  }
  // A settled open deal can no longer be spent, so a late consumption cannot pay twice.
  EXPECT_EQ(consume(*client, a, "late", open).value().at("reason"), "Fatal error already purchased");
  // The first account's attempts to restore this deal left it open for its owner.
  EXPECT_EQ(consume(*client, other, "theirs", othersDeal).value().at("result"), "success");
  EXPECT_EQ(database.countAndSum(a.id()), balanced(kStart - 1));
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerLedger, ::testing::ValuesIn(kBackends));

// Works on the store directly, without a server or HTTP, so a test can set the time and the limits
// itself.
class ServerLedgerStores : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!database.ready()) GTEST_SKIP() << database.whyNot();
    store = server::openStore(database.where(), 2);
  }
  TempDir dir;
  Database database{GetParam(), dir.path()};
  std::unique_ptr<server::Store> store;
};

TEST_P(ServerLedgerStores, LimitsAndPausesFollowTheServersSettings) {
  server::LedgerSettings settings;
  settings.shares["roulette"] = {.items = 2, .daily_limit = 3, .cooldown = 300};
  settings.shares["rewarded_video"] = {.items = 1, .daily_limit = 2, .cooldown = 0};
  // 2024-12-31 15:00 UTC. The default day offset of nine hours makes this the first second of a
  // day.
  constexpr std::int64_t kNewYearInJapan = 1'735'657'200;  // 2025-01-01 00:00 at UTC+9
  std::int64_t now = kNewYearInJapan;
  // The clock reads now through a reference, so assigning to now moves the time the endpoints see.
  const server::Endpoints endpoints(json::object(), dir.path(), *store, settings, [&now] { return now; });
  const json profile = json::parse(endpoints.registerUser({}).body).at("profile");
  const server::Form account = {{"uid", std::to_string(profile.at("uid").get<std::int64_t>())}, {"token", profile.at("token")}};

  // The pause runs from the grant at 10: 299 seconds later is too soon, 300 is enough. The repeat
  // at 311 pays nothing and is not refused, though it comes one second after a grant. The grant at
  // 700 is the third and last of the day, and the limit lifts at 86400, midnight at UTC+9. With no
  // pause, two videos may be granted in the same second if their types differ.
  const struct {
    std::int64_t at;  // seconds after the new year
    const char* type;
    const char* reason;  // nullptr: granted
    std::int64_t item;
  } steps[] = {
      {10, "roulette-20250101000010", nullptr, 2},
      {309, "roulette-20250101000509", "too soon", 2},
      {310, "roulette-20250101000510", nullptr, 4},
      {311, "roulette-20250101000010", nullptr, 4},  // the first one sent again
      {700, "roulette-20250101001140", nullptr, 6},
      {86399, "roulette-20250101235959", "daily limit reached", 6},
      {86400, "roulette-20250102000000", nullptr, 8},
      {86400, "rewarded_video-20250102000000", nullptr, 9},
      {86400, "rewarded_video-20250102000001", nullptr, 10},
      {86401, "rewarded_video-20250102000002", "daily limit reached", 10},
  };
  for (const auto& s : steps) {
    now = kNewYearInJapan + s.at;
    server::Form form = account;
    form["type"] = s.type;
    const json answer = json::parse(endpoints.shareIncentive(form).body);
    EXPECT_EQ(answer.at("result"), s.reason ? "error" : "success") << s.type << " at " << s.at;
    // A granted answer has no reason, which value turns into the empty string.
    EXPECT_EQ(answer.value("reason", ""), s.reason ? s.reason : "") << s.type << " at " << s.at;
    EXPECT_EQ(answer.at("my_item"), s.item) << s.type << " at " << s.at;
  }
}

TEST(ServerLedgerStore, ADatabaseFromBeforeTheLedgerKeepsItsAccounts) {
  TempDir dir;
  const fs::path file = dir.path() / "users.db";
  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &old), SQLITE_OK);
  // A users table with no ledger beside it, holding one account with 2 roses.
  ASSERT_EQ(sqlite3_exec(old,
                         "CREATE TABLE users (uid INTEGER PRIMARY KEY, token_hash TEXT NOT NULL, login_num INTEGER NOT NULL DEFAULT 0,"
                         " item INTEGER NOT NULL DEFAULT 0, story_id INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL,"
                         " platform TEXT, model TEXT, platform_ver TEXT, device_id TEXT, app_ver TEXT);"
                         "INSERT INTO users VALUES (7, 'hash', 3, 2, 5, 100, 'linux', NULL, NULL, 'dev', '1');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closed first, so that the store opens the file with no other connection on it.
  sqlite3_close(old);

  const auto store = server::openSqliteStore(file);
  const auto user = store->findUser(7);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->token_hash, "hash");
  EXPECT_EQ(user->login_num, 3);
  EXPECT_EQ(user->item, 2);
  EXPECT_EQ(user->story_id, 5);
  EXPECT_EQ(user->device.device_id, "dev");
  // Opening must have given the old count ledger rows worth 2; without them the sum would be NULL
  // and not match.
  EXPECT_EQ(countAndSum(file, 7), balanced(2));
  store->openDeal(7, "d", 200, {});
  EXPECT_EQ(store->consume(7, {"t", "d", "d2", 201}).item, 1);
  // A second store on the same file reads the change, so it was written to the file, and opening
  // again does not bring the old count back.
  EXPECT_EQ(server::openSqliteStore(file)->findUser(7)->item, 1);
}

TEST_P(ServerLedgerStores, AnAccountKeepsItsNewestOpenDealsAndSettledOnesForAWhile) {
  const std::int64_t uid = store->createUser("hash", {}, 100, 3);
  // Passed with every openDeal, because that is where old deals are dropped.
  const server::DealKeeping keeping{.open_deals = 4, .settled_seconds = 1000};
  store->openDeal(uid, "used", 100, keeping);
  // The consumption also opens "next", which from here on counts among the open deals.
  ASSERT_EQ(store->consume(uid, {"t1", "used", "next", 101}).refusal, server::Refusal::none);
  // With "next" from 101 and open0 to open4 from 200 to 204 there are six open deals, two more
  // than are kept.
  for (int n = 0; n < 5; ++n) store->openDeal(uid, "open" + std::to_string(n), 200 + n, keeping);
  // "next" and "open0" were the oldest open deals past the four kept.
  for (const std::string gone : {"next", "open0"}) EXPECT_EQ(store->settleDeal(uid, gone), server::Settled::unknown) << gone;
  // Consumed at 101, the deal was 103 seconds old at the last openDeal, well within the 1000.
  EXPECT_EQ(store->settleDeal(uid, "used"), server::Settled::consumed);
  // Settling an open deal voids it, so it no longer takes one of the four places.
  EXPECT_EQ(store->settleDeal(uid, "open1"), server::Settled::voided);
  // A settled deal goes once it is older than the keeping time, at the account's next deal.
  store->openDeal(uid, "late", 1200, keeping);
  // At 1200 the deal is 1099 seconds past its consumption and was dropped.
  EXPECT_EQ(store->settleDeal(uid, "used"), server::Settled::unknown);
  // open2, open3, open4 and "late" make exactly four open deals, so open4 was not pushed out.
  EXPECT_EQ(store->settleDeal(uid, "open4"), server::Settled::voided);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerLedgerStores, ::testing::ValuesIn(kBackends));

// Has no server of its own to share: the test runs one as a separate process, since a kill would
// otherwise end the test too.
class ServerLedgerProcess : public ::testing::TestWithParam<const char*> {};

TEST_P(ServerLedgerProcess, AKilledServerLosesNoCommittedChangeAndAppliesNoneTwice) {
  TempDir dir;
  const Database database(GetParam(), dir.path());
  if (!database.ready()) GTEST_SKIP() << database.whyNot();
  // Far more than can be spent before the kill, so that no client is refused for want of roses.
  constexpr std::int64_t kRoses = 100000;
  const fs::path config = dir.path() / "server.json", db = database.where(), errors = dir.path() / "stderr";
  std::ofstream(config) << json{{"log_requests", false}, {"ledger", {{"start_items", kRoses}}}};
  auto process = std::make_unique<testing_support::ServerProcess>(SOLVANE_SERVER_BINARY, config, db, errors);
  httplib::Client setup("127.0.0.1", process->port());
  // Even clients use the first account and odd ones the second, so four clients compete for each.
  const Account accounts[] = {signUp(setup), signUp(setup)};

  // Both values are needed to send the same request again after the restart.
  struct CutOff {
    std::string transaction, deal;
  };
  // Sized before the threads start, and each thread touches only its own element, so neither
  // vector needs a lock.
  std::vector<std::set<std::string>> answered(kClients);  // consumptions a client heard succeed
  std::vector<std::optional<CutOff>> cutOff(kClients);     // the one whose answer never came
  std::atomic<int> successes = 0;
  std::vector<std::thread> consumers;
  for (int i = 0; i < kClients; ++i)
    consumers.emplace_back([&, i, port = process->port()] {
      httplib::Client http("127.0.0.1", port);
      const Account& a = accounts[i % 2];
      std::string deal = openDeal(http, a);
      for (int n = 0;; ++n) {
        const std::string transaction = "k" + std::to_string(i) + "n" + std::to_string(n);
        const auto answer = consume(http, a, transaction, deal);
        // A missing answer is how a client normally ends, so the threads run until the server is
        // gone.
        if (!answer) {
          cutOff[i] = CutOff{transaction, deal};
          return;
        }
        // A failed assertion leaves only this thread's function; cutOff[i] then stays empty and
        // the check after the restart names the client.
        ASSERT_EQ(answer->at("result"), "success");
        answered[i].insert(transaction);
        deal = answer->at("next_deal_token");
        ++successes;
      }
    });
  // Bounds the wait for 300 successes, so a stuck server fails the test and does not hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (successes < 300 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // SIGKILL cannot be caught, so the server gets no chance to finish or save anything. It has to
  // come before the joins, which wait for clients that stop only when the server does.
  process->stop(SIGKILL);
  for (auto& t : consumers) t.join();
  // Confirms that the kill came under load and not before the clients got going.
  ASSERT_GE(successes, 300);

  // As the game would after its retry: the cut-off requests again, unchanged, to the restarted
  // server. Each pays now or answers that it had paid.
  process = std::make_unique<testing_support::ServerProcess>(SOLVANE_SERVER_BINARY, config, db, errors);
  httplib::Client again("127.0.0.1", process->port());
  for (int i = 0; i < kClients; ++i) {
    ASSERT_TRUE(cutOff[i]) << "client " << i;
    // The change may have been committed before the kill with only its answer lost, or never made.
    // Success is right in both cases.
    const auto answer = consume(again, accounts[i % 2], cutOff[i]->transaction, cutOff[i]->deal);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at("result"), "success") << answer->dump();
    // Counted once either way, so the ledger must now hold exactly these transactions.
    answered[i].insert(cutOff[i]->transaction);
  }
  for (int who = 0; who < 2; ++who) {
    std::set<std::string> heard;
    // Gathers the four clients that shared this account.
    for (int i = who; i < kClients; i += 2) heard.insert(answered[i].begin(), answered[i].end());
    const auto inLedger = database.rows("SELECT transaction_id FROM ledger WHERE uid = ? AND reason = 'consume'", accounts[who].id());
    // Equal sets mean that no consumption a client heard of is missing and none is there that no
    // client sent.
    EXPECT_EQ(std::set<std::string>(inLedger.begin(), inLedger.end()), heard);
    // The set above hides repeats; comparing sizes shows a transaction written twice.
    EXPECT_EQ(inLedger.size(), heard.size());
    // With 200 consumptions heard, for example, both the count and the sum have to be 99800.
    EXPECT_EQ(database.countAndSum(accounts[who].id()), balanced(kRoses - static_cast<std::int64_t>(heard.size())));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerLedgerProcess, ::testing::ValuesIn(kBackends));
