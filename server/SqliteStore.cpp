// The SQLite backend: one connection guarded by a mutex, WAL so readers of the file (backups,
// the operator's sqlite3 shell) do not block the server. The SQL stays portable apart from
// the pragmas; every value is bound, never spliced into the text.
#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <string_view>

#include "server/Store.hpp"

namespace server {
namespace {

constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS users (
  uid INTEGER PRIMARY KEY,
  token_hash TEXT NOT NULL,
  login_num INTEGER NOT NULL DEFAULT 0,
  item INTEGER NOT NULL DEFAULT 0,
  story_id INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL,
  platform TEXT,
  model TEXT,
  platform_ver TEXT,
  device_id TEXT,
  app_ver TEXT
))";

constexpr int kBusyTimeoutMs = 5000;

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  Statement& bind(int index, const std::string& value) {
    check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(int index, const std::optional<std::string>& value) {
    if (value) return bind(index, *value);
    check(sqlite3_bind_null(stmt_, index));
    return *this;
  }

  // Runs one step: true while a row is ready.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }

  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::optional<std::string> text(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) fail();
  }
  [[noreturn]] void fail() const { throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_)); }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error(file.string() + ": cannot open database: " + reason);
    }
    try {
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      Statement wal(db_, "PRAGMA journal_mode=WAL");
      if (!wal.step() || wal.text(0) != "wal") throw std::runtime_error("database: WAL mode refused");
      Statement(db_, kSchema).step();
    } catch (const std::runtime_error& e) {
      sqlite3_close(db_);
      throw std::runtime_error(file.string() + ": " + e.what());
    }
  }
  ~SqliteStore() override { sqlite3_close(db_); }

  std::int64_t createUser(const std::string& tokenHash, const DeviceInfo& d, std::int64_t created) override {
    std::lock_guard lock(mutex_);
    Statement(db_,
              "INSERT INTO users (token_hash, login_num, item, story_id, created, platform, model, platform_ver, device_id, app_ver) "
              "VALUES (?, 0, 0, 0, ?, ?, ?, ?, ?, ?)")
        .bind(1, tokenHash)
        .bind(2, created)
        .bind(3, d.platform)
        .bind(4, d.model)
        .bind(5, d.platform_ver)
        .bind(6, d.device_id)
        .bind(7, d.app_ver)
        .step();
    return sqlite3_last_insert_rowid(db_);
  }

  std::optional<User> findUser(std::int64_t uid) override {
    std::lock_guard lock(mutex_);
    return find(uid);
  }

  std::optional<User> recordLogin(std::int64_t uid) override {
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE users SET login_num = login_num + 1 WHERE uid = ?").bind(1, uid).step();
    return find(uid);
  }

  void setStory(std::int64_t uid, std::int64_t storyId) override {
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE users SET story_id = ? WHERE uid = ?").bind(1, storyId).bind(2, uid).step();
  }

 private:
  std::optional<User> find(std::int64_t uid) {
    Statement q(db_,
                "SELECT uid, token_hash, login_num, item, story_id, created, platform, model, platform_ver, device_id, app_ver "
                "FROM users WHERE uid = ?");
    q.bind(1, uid);
    if (!q.step()) return std::nullopt;
    User u;
    u.uid = q.integer(0);
    u.token_hash = q.text(1).value_or("");
    u.login_num = q.integer(2);
    u.item = q.integer(3);
    u.story_id = q.integer(4);
    u.created = q.integer(5);
    u.device = {.app_ver = q.text(10), .platform = q.text(6), .model = q.text(7), .platform_ver = q.text(8), .device_id = q.text(9)};
    return u;
  }

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file) { return std::make_unique<SqliteStore>(file); }

}  // namespace server
