// Rose ledger benchmark: one standalone solvane-server over a fresh database, loaded from 64
// parallel clients over loopback, each with its own account and connection. First every client
// claims grants, then spends them all; the figures are requests per second and latencies of
// each phase, and the run ends with an exact balance check over the answers, the accounts and
// the ledger. Usage: bench_ledger SOLVANE_SERVER_BINARY
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "LedgerClient.hpp"
#include "server/ServerProcess.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// One account per client. The vectors below are indexed by client number and sized by this, so
// each thread writes only its own slot and needs no lock.
constexpr int kClients = 64;
// Also the daily limit in the server's config and the stride of shareType, so these stay in step
// when it changes.
constexpr int kPerClient = 200;  // grants, then as many consumptions, per client
// The two targets are applied to the consume phase only. Missing one prints MISS but leaves the
// exit status alone, which depends on the balance check and on errors.
constexpr double kConsumesTarget = 5000;
constexpr double kP99TargetMs = 10;

using bench::Account;
using bench::signedForm;

// Turns a missing answer into an exception, which run counts as a failed client. Nothing is
// retried, so one lost answer ends the benchmark.
json post(httplib::Client& client, const std::string& route, const httplib::MultipartFormDataItems& form) {
  auto answer = bench::tryPost(client, route, form);
  if (!answer) throw std::runtime_error(route + ": no answer");
  return *answer;
}

// With a stride of kPerClient the clients' times follow each other without overlap: client 0 ends
// at 00:03:19 and client 1 starts at 00:03:20.
std::string shareType(int client, int n) { return bench::shareType(client, n, kPerClient); }

// run returns ms sorted in ascending order, and percentile and report rely on that.
struct Phase {
  std::vector<double> ms;  // every request's time
  double seconds = 0;
  double serverCpuSeconds = 0;
};

// The CPU time a process has used so far, from the kernel.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or a ')', so counting starts
  // after the last ')'. Adding 2 skips it and the space, which leaves field 3 first.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  // Skips fields 3 to 13. Fields 14 and 15 are the user and system time, in clock ticks.
  for (int i = 3; i < 14; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Times one request: runs it and keeps how long it took.
using Timed = std::function<json(const std::function<json()>&)>;
using Work = std::function<void(int client, httplib::Client& http, const Timed& timed)>;

// Runs work on every client at once, each on a thread with a connection of its own.
Phase run(const testing_support::ServerProcess& server, const Work& work) {
  // One list per client, all created before the threads start, so each thread appends to its own
  // without a lock.
  std::vector<std::vector<double>> times(kClients);
  std::vector<std::thread> threads;
  int failures = 0;
  std::string failure;
  std::mutex failureMutex;
  // Taken before the threads are made, so the phase's seconds include starting them, connecting
  // and any untimed request in the work.
  const auto started = Clock::now();
  const double cpuBefore = cpuSeconds(server.pid());
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client http("127.0.0.1", server.port());
      const Timed timed = [&times, c](const std::function<json()>& request) {
        const auto at = Clock::now();
        // A request that throws leaves no time behind, as the push comes after it.
        json answer = request();
        times[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
        return answer;
      };
      // An exception that left the thread function would terminate the whole program, so it is
      // caught here and passed on by run after the joins. Only the first message is kept.
      try {
        work(c, http, timed);
      } catch (const std::exception& e) {
        std::lock_guard lock(failureMutex);
        if (failures++ == 0) failure = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  // Thrown only after all the joins, because destroying a thread that is still joinable terminates
  // the program.
  if (failures > 0) throw std::runtime_error(std::to_string(failures) + " clients failed; the first: " + failure);
  Phase p;
  p.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  p.serverCpuSeconds = cpuSeconds(server.pid()) - cpuBefore;
  for (const auto& t : times) p.ms.insert(p.ms.end(), t.begin(), t.end());
  std::sort(p.ms.begin(), p.ms.end());
  return p;
}

// Needs at least one value in ascending order. Of 12,800 values, p50 takes index 6,400; p = 100
// would point one past the end, and min brings it back to 12,799.
double percentile(const std::vector<double>& sorted, double p) {
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p / 100 * static_cast<double>(sorted.size())))];
}

// Without a target both the target and the verdict stay blank. atLeast turns the comparison round,
// for figures where more is better.
void row(const std::string& figure, double value, const std::string& unit, std::optional<double> target = std::nullopt,
         bool atLeast = false) {
  char targetText[32] = "", verdict[8] = "";
  if (target) {
    std::snprintf(targetText, sizeof targetText, "%s %g %s", atLeast ? ">=" : "<=", *target, unit.c_str());
    std::snprintf(verdict, sizeof verdict, "%s", (atLeast ? value >= *target : value <= *target) ? "ok" : "MISS");
  }
  std::printf("%-34s %9.1f %-5s %-14s %s\n", figure.c_str(), value, unit.c_str(), targetText, verdict);
  std::fflush(stdout);
}

void report(const std::string& name, const Phase& p, bool targets) {
  const double rate = static_cast<double>(p.ms.size()) / p.seconds;
  row(name + " requests/s", rate, "req/s", targets ? std::optional(kConsumesTarget) : std::nullopt, true);
  row(name + " p50", percentile(p.ms, 50), "ms");
  row(name + " p99", percentile(p.ms, 99), "ms", targets ? std::optional(kP99TargetMs) : std::nullopt);
  row(name + " max", p.ms.back(), "ms");
  // From seconds in total to microseconds per request.
  row(name + " server CPU per request", 1e6 * p.serverCpuSeconds / static_cast<double>(p.ms.size()), "us");
}

// Every account's ledger rows sum to its count, and the consumptions and grants counted.
std::string ledgerCheck(const fs::path& db, std::int64_t grants, std::int64_t consumes) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) throw std::runtime_error("cannot open the ledger");
  // One row of four columns, read below by position: unbalanced accounts, grant rows, consumption
  // rows, roses left. The coalesce matters for an account without rows: its sum would be NULL, and
  // comparing with NULL would leave the account out of the count.
  const char* sql =
      "SELECT (SELECT count(*) FROM users u WHERE u.item <> (SELECT coalesce(sum(delta), 0) FROM ledger l WHERE l.uid = u.uid)),"
      " (SELECT count(*) FROM ledger WHERE reason = 'rewarded_video'), (SELECT count(*) FROM ledger WHERE reason = 'consume'),"
      " (SELECT coalesce(sum(item), 0) FROM users)";
  sqlite3_stmt* q = nullptr;
  // Stays empty when all is well. Each failed comparison adds its own text, so one run shows every
  // mismatch.
  std::string problem;
  if (sqlite3_prepare_v2(handle, sql, -1, &q, nullptr) != SQLITE_OK || sqlite3_step(q) != SQLITE_ROW) {
    problem = std::string("ledger query failed: ") + sqlite3_errmsg(handle);
  } else {
    const auto at = [q](int i) { return sqlite3_column_int64(q, i); };
    if (at(0) != 0) problem += std::to_string(at(0)) + " accounts whose ledger does not sum to their count; ";
    if (at(1) != grants) problem += "ledger grants " + std::to_string(at(1)) + " for " + std::to_string(grants) + " answered; ";
    if (at(2) != consumes) problem += "ledger consumptions " + std::to_string(at(2)) + " for " + std::to_string(consumes) + " answered; ";
    // The consume phase spends until the server refuses, so any rose still on an account is an
    // error.
    if (at(3) != 0) problem += std::to_string(at(3)) + " roses left over; ";
  }
  sqlite3_finalize(q);
  sqlite3_close(handle);
  return problem;
}

}  // namespace

// The phases must run in this order: registering fills the accounts, the grants give each one
// roses, and the consumptions spend them. Any error or imbalance gives status 1, wrong usage 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_ledger SOLVANE_SERVER_BINARY\n");
    return 2;
  }
  std::random_device rd;
  const fs::path work = fs::temp_directory_path() / ("solvane-bench-ledger-" + std::to_string(rd()));
  fs::create_directories(work);
  int status = 0;
  try {
    // The temporary stream is closed at the end of this statement, so the config is complete on
    // disk before the server starts. The limits let every client claim all its grants back to
    // back.
    std::ofstream(work / "server.json") << json{{"log_requests", false},
                                                 {"ledger", {{"shares", {{"rewarded_video", {{"daily_limit", kPerClient}, {"cooldown", 0}}}}}}}};
    testing_support::ServerProcess server(argv[1], work / "server.json", work / "ledger.db", work / "stderr");
    std::printf("solvane ledger: %d clients over loopback, one solvane-server, SQLite WAL with every commit synced\n", kClients);
    std::printf("%-34s %15s %s\n", "figure", "measured", "target");

    std::vector<Account> accounts(kClients);
    // run is used here only for its parallel clients; the times are dropped.
    run(server, [&](int c, httplib::Client& http, const Timed&) {
      const json p = post(http, "user/register.php", {{"app_ver", "1", "", ""}}).at("profile");
      accounts[c] = {std::to_string(p.at("uid").get<std::int64_t>()), p.at("token").get<std::string>()};
    });

    // left starts at -1, so only a client that has read a count of 0 from the server can pass the
    // check.
    std::vector<std::int64_t> granted(kClients, 0), consumed(kClients, 0), left(kClients, -1);
    const Phase grants = run(server, [&](int c, httplib::Client& http, const Timed& timed) {
      for (int n = 0; n < kPerClient; ++n) {
        const json a = timed([&] { return post(http, "incentive/share.php", signedForm(accounts[c], {{"type", shareType(c, n), "", ""}})); });
        if (a.at("result") == "success") ++granted[c];
      }
    });

    const Phase consumes = run(server, [&](int c, httplib::Client& http, const Timed& timed) {
      // Fetched outside timed, so it does not appear among the latencies.
      std::string deal = post(http, "item/get_item.php", signedForm(accounts[c], {})).at("deal_token");
      // Has no bound of its own and ends at the server's refusal. The check expects 200 successes,
      // so a client normally sends 201 requests, and the refused one is timed as well.
      for (int n = 0;; ++n) {
        // The x keeps the ids distinct: client 1 with n = 23 and client 12 with n = 3 would
        // otherwise both give bench123.
        const std::string transaction = "bench" + std::to_string(c) + "x" + std::to_string(n);
        const json a = timed([&] {
          return post(http, "item/consume_unmanaged.php",
                      signedForm(accounts[c], {{"product_id", "-1", "", ""}, {"transaction_id", transaction, "", ""}, {"deal_token", deal, "", ""}}));
        });
        if (a.at("result") != "success") {
          // Running out of roses is the expected end of the loop. Any other refusal is an error
          // and fails the client.
          if (a.value("reason", "") != "Fatal error item is not enough") throw std::runtime_error("refused: " + a.dump());
          left[c] = a.at("my_item");
          break;
        }
        ++consumed[c];
        // Each consumption sends the token from the answer before it, so a client's requests can
        // only run one after another.
        deal = a.at("next_deal_token");
      }
    });

    report("grants  ", grants, false);
    report("consumes", consumes, true);

    std::int64_t grantSum = 0, consumeSum = 0;
    std::string problem;
    for (int c = 0; c < kClients; ++c) {
      grantSum += granted[c];
      consumeSum += consumed[c];
      if (granted[c] != kPerClient || consumed[c] != granted[c] || left[c] != 0)
        problem += "client " + std::to_string(c) + ": " + std::to_string(granted[c]) + " granted, " + std::to_string(consumed[c]) +
                   " consumed, " + std::to_string(left[c]) + " left; ";
    }
    // Stopped before ledgerCheck reads the file, so the counts are final.
    if (!server.stop(SIGTERM)) problem += "the server did not stop cleanly; ";
    problem += ledgerCheck(work / "ledger.db", grantSum, consumeSum);
    if (problem.empty()) {
      std::printf("balance check: ok (%lld grants, %lld consumptions answered; every count 0; ledger sums equal counts)\n",
                  static_cast<long long>(grantSum), static_cast<long long>(consumeSum));
    } else {
      std::printf("balance check: FAILED: %s\n", problem.c_str());
      status = 1;
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "bench_ledger: %s\n", e.what());
    status = 1;
  }
  // The server object is gone once the try block is left, so the folder can go too. With the error
  // code, a failed removal neither throws nor changes the status.
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return status;
}
