// The SQLite backend, in WAL mode so readers of the file (backups, the operator's sqlite3 shell)
// do not block the server. One connection writes and another reads: a login's lookup never
// waits for a write to reach the disk. Every write is synced before its caller hears of it, and
// writes that arrive together share one transaction and one sync (each in a savepoint of its
// own, so one that fails leaves the others standing). The SQL stays portable apart from the
// pragmas; every value is bound, never spliced into the text.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/Store.hpp"

namespace server {
namespace {

// Version 1 of the schema. A count lives in users.item; the ledger keeps every change of it
// with the count it left, so the rows of an account sum to its count.
constexpr const char* kSchema = R"(
CREATE TABLE users (
  uid INTEGER PRIMARY KEY,
  token_hash TEXT NOT NULL,
  login_num INTEGER NOT NULL DEFAULT 0,
  item INTEGER NOT NULL DEFAULT 0 CHECK (item >= 0),
  consume_count INTEGER NOT NULL DEFAULT 0,
  story_id INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL,
  platform TEXT,
  model TEXT,
  platform_ver TEXT,
  device_id TEXT,
  app_ver TEXT
);
CREATE TABLE ledger (
  id INTEGER PRIMARY KEY,
  uid INTEGER NOT NULL REFERENCES users (uid),
  delta INTEGER NOT NULL,
  reason TEXT NOT NULL,
  transaction_id TEXT NOT NULL,
  created INTEGER NOT NULL,
  balance INTEGER NOT NULL CHECK (balance >= 0),
  next_deal_token TEXT,
  UNIQUE (uid, transaction_id)
);
CREATE INDEX ledger_by_reason ON ledger (uid, reason, created);
CREATE TABLE deals (
  uid INTEGER NOT NULL REFERENCES users (uid),
  token TEXT NOT NULL,
  issued INTEGER NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('open', 'spent', 'void')),
  PRIMARY KEY (uid, token)
);
)";

// A database from before the ledger holds version 0: a users table without the rose rules.
// Its rows move into the new table, and a count it held becomes the ledger's first row.
constexpr const char* kFromVersion0 = R"(
ALTER TABLE users RENAME TO users_v0;
)";
constexpr const char* kCopyVersion0 = R"(
INSERT INTO users (uid, token_hash, login_num, item, story_id, created, platform, model, platform_ver, device_id, app_ver)
  SELECT uid, token_hash, login_num, item, story_id, created, platform, model, platform_ver, device_id, app_ver FROM users_v0;
INSERT INTO ledger (uid, delta, reason, transaction_id, created, balance)
  SELECT uid, item, 'start', 'start', created, item FROM users_v0 WHERE item > 0;
DROP TABLE users_v0;
)";

// Version 2 adds the failed logins the lockout counts.
constexpr const char* kToVersion2 = R"(
CREATE TABLE login_failures (
  key TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX login_failures_by_key ON login_failures (key, at);
CREATE INDEX login_failures_by_time ON login_failures (at);
)";

// Version 3 adds the notification registry's devices.
constexpr const char* kToVersion3 = R"(
CREATE TABLE push_registrations (
  id TEXT PRIMARY KEY,
  platform TEXT,
  language TEXT,
  app_ver TEXT,
  created INTEGER NOT NULL,
  seen INTEGER NOT NULL
);
)";

constexpr int kSchemaVersion = 3;
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void fail(sqlite3* db) { throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db)); }

// A prepared statement in use: bound, stepped, read, and reset when it goes out of scope so the
// next use starts clean and no read stays open.
class Query {
 public:
  Query(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Query() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  Query& bind(int index, const std::string& value) {
    check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Query& bind(int index, const std::optional<std::string>& value) {
    if (value) return bind(index, *value);
    check(sqlite3_bind_null(stmt_, index));
    return *this;
  }

  // Runs one step: true while a row is ready.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail(db_);
    return false;
  }

  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::optional<std::string> text(int column) const {
    if (null(column)) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) fail(db_);
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// One connection with its statements prepared once each.
class Connection {
 public:
  Connection(const std::filesystem::path& file, int flags) {
    // A new database holds every account's token digest: readable by its owner only. SQLite gives
    // its journal files the database file's mode.
    if (flags & SQLITE_OPEN_CREATE) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error(file.string() + ": cannot open database: " + reason);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }
  ~Connection() {
    for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Every query is a literal, so its text names it for the cache.
  Query query(std::string_view sql) {
    sqlite3_stmt*& stmt = prepared_[sql];
    if (!stmt && sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      fail(db_);
    return {db_, stmt};
  }
  void run(std::string_view sql) { query(sql).step(); }
  // The first column of a query's first row, 0 when it has none.
  std::int64_t number(std::string_view sql) {
    auto q = query(sql);
    return q.step() ? q.integer(0) : 0;
  }
  // Several statements, run once (the schema and its changes).
  void script(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_);
  }
  // Ends the open transaction, if any, undoing it; used on the way out of a failure.
  void rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
  std::int64_t changes() const { return sqlite3_changes64(db_); }
  std::int64_t lastRowid() const { return sqlite3_last_insert_rowid(db_); }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string_view, sqlite3_stmt*> prepared_;
};

std::optional<User> findIn(Connection& db, std::int64_t uid) {
  auto q = db.query(
      "SELECT uid, token_hash, login_num, item, consume_count, story_id, created, platform, model, platform_ver, device_id, app_ver "
      "FROM users WHERE uid = ?");
  q.bind(1, uid);
  if (!q.step()) return std::nullopt;
  User u;
  u.uid = q.integer(0);
  u.token_hash = q.text(1).value_or("");
  u.login_num = q.integer(2);
  u.item = q.integer(3);
  u.consume_count = q.integer(4);
  u.story_id = q.integer(5);
  u.created = q.integer(6);
  u.device = {.app_ver = q.text(11), .platform = q.text(7), .model = q.text(8), .platform_ver = q.text(9), .device_id = q.text(10)};
  return u;
}

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::filesystem::path& file)
      : writer_(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), reader_(opened(file, writer_), SQLITE_OPEN_READWRITE) {
    try {
      reader_.run("PRAGMA query_only = ON");
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(file.string() + ": " + e.what());
    }
  }

  std::int64_t createUser(const std::string& tokenHash, const DeviceInfo& d, std::int64_t created, std::int64_t startItems) override {
    std::int64_t uid = 0;
    write([&] {
      writer_
          .query("INSERT INTO users (token_hash, login_num, item, consume_count, story_id, created, platform, model, platform_ver, device_id, app_ver) "
                 "VALUES (?, 0, ?, 0, 0, ?, ?, ?, ?, ?, ?)")
          .bind(1, tokenHash)
          .bind(2, startItems)
          .bind(3, created)
          .bind(4, d.platform)
          .bind(5, d.model)
          .bind(6, d.platform_ver)
          .bind(7, d.device_id)
          .bind(8, d.app_ver)
          .step();
      uid = writer_.lastRowid();
      if (startItems > 0) record(uid, startItems, "start", "start", created, startItems, std::nullopt);
    });
    return uid;
  }

  std::optional<User> findUser(std::int64_t uid) override {
    std::lock_guard lock(readMutex_);
    return findIn(reader_, uid);
  }

  std::optional<User> recordLogin(std::int64_t uid) override {
    std::optional<User> user;
    write([&] {
      writer_.query("UPDATE users SET login_num = login_num + 1 WHERE uid = ?").bind(1, uid).step();
      user = findIn(writer_, uid);
    });
    return user;
  }

  void setStory(std::int64_t uid, std::int64_t storyId) override {
    write([&] { writer_.query("UPDATE users SET story_id = ? WHERE uid = ?").bind(1, storyId).bind(2, uid).step(); });
  }

  Change openDeal(std::int64_t uid, const std::string& dealToken, std::int64_t time, const DealKeeping& keeping) override {
    Change change;
    write([&] {
      writer_.query("DELETE FROM deals WHERE uid = ? AND state != 'open' AND issued < ?").bind(1, uid).bind(2, time - keeping.settled_seconds).step();
      writer_.query(
              "DELETE FROM deals WHERE uid = ?1 AND state = 'open' AND rowid NOT IN"
              " (SELECT rowid FROM deals WHERE uid = ?1 AND state = 'open' ORDER BY issued DESC, rowid DESC LIMIT ?2)")
          .bind(1, uid)
          .bind(2, keeping.open_deals - 1)
          .step();
      insertDeal(uid, dealToken, time);
      change = counts(uid);
    });
    return change;
  }

  Change consume(std::int64_t uid, const Consumption& c) override {
    Change change;
    write([&] {
      if (const auto first = earlier(uid, c.transaction_id)) {
        change = counts(uid);
        change.next_deal_token = *first;
        return;
      }
      const auto state = dealState(uid, c.deal_token);
      if (!state || *state != "open") {
        change = refused(uid, state ? Refusal::deal_spent : Refusal::unknown_deal);
        return;
      }
      writer_.query("UPDATE users SET item = item - 1, consume_count = consume_count + 1 WHERE uid = ? AND item > 0").bind(1, uid).step();
      if (writer_.changes() != 1) {
        change = refused(uid, Refusal::not_enough);
        return;
      }
      change = counts(uid);
      writer_.query("UPDATE deals SET state = 'spent' WHERE uid = ? AND token = ?").bind(1, uid).bind(2, c.deal_token).step();
      insertDeal(uid, c.next_deal_token, c.time);
      record(uid, -1, "consume", c.transaction_id, c.time, change.item, c.next_deal_token);
      change.next_deal_token = c.next_deal_token;
    });
    return change;
  }

  Change grant(std::int64_t uid, const Grant& g) override {
    Change change;
    write([&] {
      if (earlier(uid, g.transaction_id)) {
        change = counts(uid);
        return;
      }
      const Refusal refusal = g.quota ? quotaRefusal(uid, g.reason, g.time, *g.quota) : Refusal::none;
      if (refusal != Refusal::none) {
        change = refused(uid, refusal);
        return;
      }
      writer_.query("UPDATE users SET item = item + ? WHERE uid = ?").bind(1, g.items).bind(2, uid).step();
      change = counts(uid);
      record(uid, g.items, g.reason, g.transaction_id, g.time, change.item, std::nullopt);
    });
    return change;
  }

  Settled settleDeal(std::int64_t uid, const std::string& dealToken) override {
    Settled settled = Settled::unknown;
    write([&] {
      const auto state = dealState(uid, dealToken);
      if (!state) return;
      settled = *state == "spent" ? Settled::consumed : Settled::voided;
      if (*state == "open") writer_.query("UPDATE deals SET state = 'void' WHERE uid = ? AND token = ?").bind(1, uid).bind(2, dealToken).step();
    });
    return settled;
  }

  std::int64_t noteFailure(const std::string& key, std::int64_t time, std::int64_t since) override {
    std::int64_t count = 0;
    write([&] {
      writer_.query("DELETE FROM login_failures WHERE at < ?").bind(1, since).step();
      writer_.query("INSERT INTO login_failures (key, at) VALUES (?, ?)").bind(1, key).bind(2, time).step();
      auto q = writer_.query("SELECT count(*) FROM login_failures WHERE key = ? AND at >= ?");
      q.bind(1, key).bind(2, since);
      count = q.step() ? q.integer(0) : 0;
    });
    return count;
  }

  std::int64_t failures(const std::string& key, std::int64_t since) override {
    std::lock_guard lock(readMutex_);
    auto q = reader_.query("SELECT count(*) FROM login_failures WHERE key = ? AND at >= ?");
    q.bind(1, key).bind(2, since);
    return q.step() ? q.integer(0) : 0;
  }

  std::string registerPush(const std::optional<std::string>& known, const std::string& fresh, const PushDevice& d,
                           std::int64_t time) override {
    std::string id = fresh;
    write([&] {
      if (known) {
        writer_.query("UPDATE push_registrations SET platform = ?, language = ?, app_ver = ?, seen = ? WHERE id = ?")
            .bind(1, d.platform)
            .bind(2, d.language)
            .bind(3, d.app_ver)
            .bind(4, time)
            .bind(5, *known)
            .step();
        if (writer_.number("SELECT changes()") > 0) {
          id = *known;
          return;
        }
      }
      id = fresh;
      writer_.query("INSERT INTO push_registrations (id, platform, language, app_ver, created, seen) VALUES (?, ?, ?, ?, ?, ?)")
          .bind(1, fresh)
          .bind(2, d.platform)
          .bind(3, d.language)
          .bind(4, d.app_ver)
          .bind(5, time)
          .bind(6, time)
          .step();
    });
    return id;
  }

  std::int64_t ledgerSum(std::int64_t uid) override {
    std::lock_guard lock(readMutex_);
    auto q = reader_.query("SELECT coalesce(sum(delta), 0) FROM ledger WHERE uid = ?");
    q.bind(1, uid);
    return q.step() ? q.integer(0) : 0;
  }

 private:
  struct Write {
    const std::function<void()>& apply;
    std::exception_ptr failure;
    bool done = false;
    bool lead = false;  // commits the queue next
    std::condition_variable wake;
  };

  // Sets the file up for this version (WAL, the schema) and answers the file, so the reading
  // connection opens only once the file is ready.
  static const std::filesystem::path& opened(const std::filesystem::path& file, Connection& db) {
    try {
      auto wal = db.query("PRAGMA journal_mode = WAL");
      if (!wal.step() || wal.text(0) != "wal") throw std::runtime_error("database: WAL mode refused");
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(file.string() + ": " + e.what());
    }
    try {
      db.script("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; BEGIN IMMEDIATE");
      const std::int64_t have = db.number("PRAGMA user_version");
      if (have > kSchemaVersion) throw std::runtime_error("database: made by a newer server (schema " + std::to_string(have) + ")");
      if (have < 1) {
        const bool older = db.number("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'users'") > 0;
        if (older) db.script(kFromVersion0);
        db.script(kSchema);
        if (older) db.script(kCopyVersion0);
      }
      if (have < 2) db.script(kToVersion2);
      if (have < 3) db.script(kToVersion3);
      if (have < kSchemaVersion) db.script(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
      db.script("COMMIT");
    } catch (const std::runtime_error& e) {
      db.rollback();
      throw std::runtime_error(file.string() + ": " + e.what());
    }
    return file;
  }

  // Runs apply in a transaction and returns once it is on the disk. Callers queue while a
  // commit runs; when it ends, the first of them commits the whole queue. Each waiter is woken
  // on its own, once, so a long queue costs no stampede. Rethrows apply's failure, or the
  // commit's.
  void write(const std::function<void()>& apply) {
    Write mine{.apply = apply, .failure = nullptr, .done = false, .lead = false, .wake = {}};
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&mine);
    if (committing_) mine.wake.wait(lock, [&mine] { return mine.done || mine.lead; });
    if (!mine.done) {
      committing_ = true;
      std::vector<Write*> batch;
      batch.swap(queue_);
      lock.unlock();
      commit(batch);
      lock.lock();
      for (Write* w : batch) {
        w->done = true;
        if (w != &mine) w->wake.notify_one();
      }
      if (queue_.empty()) {
        committing_ = false;
      } else {
        queue_.front()->lead = true;
        queue_.front()->wake.notify_one();
      }
    }
    if (mine.failure) std::rethrow_exception(mine.failure);
  }

  void commit(const std::vector<Write*>& batch) {
    try {
      writer_.run("BEGIN IMMEDIATE");
      for (Write* w : batch) {
        writer_.run("SAVEPOINT one");
        try {
          w->apply();
        } catch (...) {
          w->failure = std::current_exception();
          writer_.run("ROLLBACK TO one");
        }
        writer_.run("RELEASE one");
      }
      writer_.run("COMMIT");
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      writer_.rollback();
      for (Write* w : batch)
        if (!w->failure) w->failure = failure;
    }
  }

  // The next deal token a transaction id answered first (empty for a grant), when it is known.
  std::optional<std::string> earlier(std::int64_t uid, const std::string& transactionId) {
    auto q = writer_.query("SELECT next_deal_token FROM ledger WHERE uid = ? AND transaction_id = ?");
    q.bind(1, uid).bind(2, transactionId);
    if (!q.step()) return std::nullopt;
    return q.text(0).value_or("");
  }

  std::optional<std::string> dealState(std::int64_t uid, const std::string& token) {
    auto q = writer_.query("SELECT state FROM deals WHERE uid = ? AND token = ?");
    q.bind(1, uid).bind(2, token);
    if (!q.step()) return std::nullopt;
    return q.text(0);
  }

  Change counts(std::int64_t uid) {
    auto q = writer_.query("SELECT item, consume_count FROM users WHERE uid = ?");
    q.bind(1, uid);
    if (!q.step()) throw std::runtime_error("database: no user " + std::to_string(uid));
    Change c;
    c.item = q.integer(0);
    c.consume_count = q.integer(1);
    return c;
  }

  Change refused(std::int64_t uid, Refusal why) {
    Change c = counts(uid);
    c.refusal = why;
    return c;
  }

  void insertDeal(std::int64_t uid, const std::string& token, std::int64_t time) {
    writer_.query("INSERT INTO deals (uid, token, issued, state) VALUES (?, ?, ?, 'open')").bind(1, uid).bind(2, token).bind(3, time).step();
  }

  Refusal quotaRefusal(std::int64_t uid, const std::string& reason, std::int64_t time, const Quota& quota) {
    {
      auto today = writer_.query("SELECT count(*) FROM ledger WHERE uid = ? AND reason = ? AND created >= ?");
      today.bind(1, uid).bind(2, reason).bind(3, quota.day_start);
      if (today.step() && today.integer(0) >= quota.per_day) return Refusal::daily_limit;
    }
    auto last = writer_.query("SELECT max(created) FROM ledger WHERE uid = ? AND reason = ?");
    last.bind(1, uid).bind(2, reason);
    if (last.step() && !last.null(0) && time - last.integer(0) < quota.cooldown) return Refusal::too_soon;
    return Refusal::none;
  }

  void record(std::int64_t uid, std::int64_t delta, const std::string& reason, const std::string& transactionId,
              std::int64_t time, std::int64_t balance, const std::optional<std::string>& nextDeal) {
    writer_
        .query("INSERT INTO ledger (uid, delta, reason, transaction_id, created, balance, next_deal_token) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(1, uid)
        .bind(2, delta)
        .bind(3, reason)
        .bind(4, transactionId)
        .bind(5, time)
        .bind(6, balance)
        .bind(7, nextDeal)
        .step();
  }

  Connection writer_;
  Connection reader_;
  std::mutex readMutex_;
  std::mutex queueMutex_;
  std::vector<Write*> queue_;
  bool committing_ = false;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file) { return std::make_unique<SqliteStore>(file); }

bool isPostgresAddress(const std::string& where) { return where.starts_with("postgresql://") || where.starts_with("postgres://"); }

std::unique_ptr<Store> openStore(const std::string& where, std::size_t connections) {
  return isPostgresAddress(where) ? openPostgresStore(where, connections) : openSqliteStore(where);
}

}  // namespace server
