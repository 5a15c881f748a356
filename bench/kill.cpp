// Server kill benchmark: a standalone solvane-server under consumptions and grants from 8
// clients is killed (SIGKILL) at a random moment, restarted, and each request whose answer never
// came is sent again unchanged, as the game's retry would. Then the ledger must hold exactly the
// changes the clients were told of (none lost), each once (none doubled), and every account's
// rows must sum to its count. Prints the tries and those counts.
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "LedgerClient.hpp"
#include "server/ServerProcess.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Clients 0 to 3 consume and 4 to 7 claim grants, and client i uses account i % 2, so each of the
// two accounts is changed by two clients of either kind at once. The summary printed by main has
// the 4 and 4 written into its text.
constexpr int kClients = 8;
// Passed to the server as start_items. It is far more than a run of at most 600 ms is meant to
// spend, because a refused consumption ends its client's loop and so thins out the load before the
// kill.
constexpr std::int64_t kRoses = 1'000'000;

using bench::Account;
using bench::signedForm;

// Empty stands for no answer as well as for a status other than 200. Under load, oneTry takes both
// as cut off and sends the request again.
std::optional<json> post(httplib::Client& client, const std::string& route, const httplib::MultipartFormDataItems& form) {
  return bench::tryPost(client, route, form);
}

// Clients share accounts, so their types must differ: a stride of 100,000 s keeps them apart while
// n stays below 100,000. Client 4 with n = 0 gets 2025-01-01 plus 400,000 s, which is
// rewarded_video-20250105150640.
std::string shareType(int client, int n) { return bench::shareType(client, n, 100'000); }

// The ledger's transaction ids of an account for one kind of change, read from the file.
std::multiset<std::string> ledgerIds(const fs::path& db, const std::string& uid, bool consumes) {
  // A multiset, so that an id written twice is seen twice. If the file cannot be opened or queried
  // the result is empty, and every id the clients were told of then counts as lost.
  std::multiset<std::string> ids;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    const char* sql = consumes ? "SELECT transaction_id FROM ledger WHERE uid = ? AND reason = 'consume'"
                               : "SELECT transaction_id FROM ledger WHERE uid = ? AND reason = 'rewarded_video'";
    if (sqlite3_prepare_v2(handle, sql, -1, &q, nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(q, 1, std::stoll(uid));
      while (sqlite3_step(q) == SQLITE_ROW) ids.insert(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    }
    // The statement has to be finalized before sqlite3_close, which otherwise refuses to close.
    // Finalizing a null statement does nothing, so a failed prepare may pass here too.
    sqlite3_finalize(q);
  }
  sqlite3_close(handle);
  return ids;
}

// True only when the query ran and gave 1. A failed open, an unknown uid, or an account without
// ledger rows (the sum is then NULL, read as 0) all give false.
bool balanced(const fs::path& db, const std::string& uid) {
  sqlite3* handle = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT item = (SELECT sum(delta) FROM ledger l WHERE l.uid = u.uid) FROM users u WHERE uid = ?", -1, &q,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(q, 1, std::stoll(uid));
      ok = sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) == 1;
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(handle);
  return ok;
}

// Added up over all tries. The first three count ledger ids, the last counts accounts.
struct Totals {
  int tries = 0;
  long heard = 0, lost = 0, doubled = 0, unbalanced = 0;
};

// One try: load, a kill after `killAfterMs`, a restart, the cut-off requests again, the check.
void oneTry(const fs::path& binary, const fs::path& work, int killAfterMs, Totals& totals) {
  // Each try starts from an empty folder, so ids such as k0n0, which come back in every try, never
  // meet rows of the try before.
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path config = work / "server.json", db = work / "ledger.db", errors = work / "stderr";
  std::ofstream(config) << json{{"log_requests", false},
                                 {"ledger", {{"start_items", kRoses}, {"shares", {{"rewarded_video", {{"daily_limit", 1'000'000}, {"cooldown", 0}}}}}}}};
  auto process = std::make_unique<testing_support::ServerProcess>(binary, config, db, errors);
  std::vector<Account> accounts;
  {
    httplib::Client setup("127.0.0.1", process->port());
    for (int i = 0; i < 2; ++i) {
      const auto p = post(setup, "user/register.php", {{"app_ver", "1", "", ""}}).value().at("profile");
      accounts.push_back({std::to_string(p.at("uid").get<std::int64_t>()), p.at("token").get<std::string>()});
    }
  }
  // Each thread writes only its own entry, and the main thread reads the entries after the joins,
  // so no lock is needed.
  struct Client {
    std::set<std::string> consumed, granted;  // the ledger's ids of what the client was told
    std::optional<httplib::MultipartFormDataItems> cutOff;
    std::string cutOffRoute, cutOffId;
  };
  // Sized before the threads start, since each keeps a reference into the vector.
  std::vector<Client> clients(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i)
    threads.emplace_back([&, i, port = process->port()] {
      httplib::Client http("127.0.0.1", port);
      const Account& a = accounts[i % 2];
      Client& me = clients[i];
      const bool granting = i >= kClients / 2;
      std::string deal;
      if (!granting) {
        // A consumption needs a deal token, so the first one is fetched here. If the kill comes
        // before this answer, there is no change to send again and the client just ends.
        const auto opened = post(http, "item/get_item.php", signedForm(a, {}));
        if (!opened) return;
        deal = opened->at("deal_token");
      }
      for (int n = 0;; ++n) {
        const std::string id = granting ? shareType(i, n) : "k" + std::to_string(i) + "n" + std::to_string(n);
        auto form = granting ? signedForm(a, {{"type", id, "", ""}})
                             : signedForm(a, {{"transaction_id", id, "", ""}, {"deal_token", deal, "", ""}, {"product_id", "-1", "", ""}});
        const std::string route = granting ? "incentive/share.php" : "item/consume_unmanaged.php";
        const auto answer = post(http, route, form);
        // Without an answer the client cannot know whether the change was committed. It keeps the
        // very same form and id, so the repeat can be recognized as the same request.
        if (!answer) {
          me.cutOff = form;
          me.cutOffRoute = route;
          me.cutOffId = id;
          return;
        }
        // A refusal ends the client and is not recorded, as it tells of no change.
        if (answer->value("result", "") != "success") return;
        (granting ? me.granted : me.consumed).insert(granting ? "share:" + id : id);
        if (!granting) deal = answer->at("next_deal_token");
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
  // The kill comes before the joins because the client loops have no end of their own; they stop
  // when their requests fail.
  process->stop(SIGKILL);
  for (auto& t : threads) t.join();

  // Same config and database as before the kill, so the repeats meet whatever the killed server
  // had committed.
  process = std::make_unique<testing_support::ServerProcess>(binary, config, db, errors);
  httplib::Client again("127.0.0.1", process->port());
  for (auto& c : clients) {
    if (!c.cutOff) continue;
    const auto answer = post(again, c.cutOffRoute, *c.cutOff);
    // An id refused here stays out of the told sets. If the ledger has it after all, it is counted
    // below as never told.
    if (!answer || answer->value("result", "") != "success") continue;
    if (c.cutOffRoute == "incentive/share.php") c.granted.insert("share:" + c.cutOffId);
    else c.consumed.insert(c.cutOffId);
  }
  // The ledger is read only after the server has been stopped, so no request can change it during
  // the check.
  process->stop(SIGTERM);

  ++totals.tries;
  for (int who = 0; who < 2; ++who) {
    for (const bool consumes : {true, false}) {
      std::set<std::string> heard;
      // Collects what all clients of this account were told: clients 0, 2, 4 and 6 for account 0.
      for (int i = who; i < kClients; i += 2) {
        const auto& told = consumes ? clients[i].consumed : clients[i].granted;
        heard.insert(told.begin(), told.end());
      }
      const auto inLedger = ledgerIds(db, accounts[who].uid, consumes);
      totals.heard += static_cast<long>(heard.size());
      for (const auto& id : heard)
        if (!inLedger.count(id)) ++totals.lost;
      // Walks the distinct ids, so each is judged once. An id that was told and has 3 rows adds 2;
      // an id never told with 1 row adds 1.
      for (const auto& id : std::set<std::string>(inLedger.begin(), inLedger.end()))
        if (inLedger.count(id) > 1 || !heard.count(id)) totals.doubled += static_cast<long>(inLedger.count(id) - (heard.count(id) ? 1 : 0));
    }
    if (!balanced(db, accounts[who].uid)) ++totals.unbalanced;
  }
}

}  // namespace

// Exits with 0 when all tries were exact, 1 when a change was lost, doubled or unbalanced or a try
// threw, and 2 on wrong usage.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_kill SOLVANE_SERVER_BINARY [TRIES]\n");
    return 2;
  }
  const int tries = argc > 2 ? std::stoi(argv[2]) : 20;
  std::random_device rd;
  std::mt19937 random(rd());
  // Both ends are included. The summary line repeats this range as text.
  std::uniform_int_distribution<int> moment(20, 600);
  const fs::path work = fs::temp_directory_path() / ("solvane-bench-kill-" + std::to_string(rd()));
  Totals totals;
  try {
    for (int n = 0; n < tries; ++n) oneTry(argv[1], work, moment(random), totals);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_kill: %s\n", e.what());
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  std::printf("solvane server kills: %d tries (SIGKILL 20-600 ms into 4 consuming and 4 granting clients, SQLite)\n", totals.tries);
  std::printf("changes the clients were told of: %ld; lost: %ld; doubled or never told: %ld; unbalanced accounts: %ld\n", totals.heard,
              totals.lost, totals.doubled, totals.unbalanced);
  return totals.lost || totals.doubled || totals.unbalanced ? 1 : 0;
}
