#pragma once
// The two storage backends the server suites run on: a SQLite file in the test's folder, or a
// fresh database on the test process's PostgreSQL cluster; and reading their rows from outside
// the server.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "server/PostgresCluster.hpp"

namespace testing_support {

namespace fs = std::filesystem;

// Rows of a query with one bound uid, read from the database file: the columns of a row joined
// by '|'.
inline std::vector<std::string> rows(const fs::path& db, const char* sql, std::int64_t uid) {
  sqlite3* handle = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &q, nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(q, 1, uid);
      while (sqlite3_step(q) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(q); ++c) {
          const auto* text = sqlite3_column_text(q, c);
          row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        out.push_back(row);
      }
    } else {
      ADD_FAILURE() << sqlite3_errmsg(handle);
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(handle);
  return out;
}

// The account's count, and the sum of its ledger rows.
inline std::string countAndSum(const fs::path& db, std::int64_t uid) {
  const auto r = rows(db, "SELECT item, (SELECT sum(delta) FROM ledger l WHERE l.uid = u.uid) FROM users u WHERE uid = ?", uid);
  return r.empty() ? "no account" : r.front();
}

// countAndSum of an account that holds n roses.
inline std::string balanced(std::int64_t n) { return std::to_string(n) + "|" + std::to_string(n); }

// The database a test's server keeps its accounts and ledger in: a SQLite file in the test's folder, or a
// fresh database on the process's PostgreSQL cluster. Its rows are read from outside the server.
class Database {
 public:
  Database(std::string_view backend, const fs::path& dir) {
    if (backend == "sqlite") {
      where_ = (dir / "ledger.db").string();
    } else if (auto* cluster = testing_support::PostgresCluster::shared(whyNot_)) {
      cluster_ = cluster;
      where_ = cluster->freshDatabase();
    }
  }
  bool ready() const { return !where_.empty(); }
  const std::string& whyNot() const { return whyNot_; }
  const std::string& where() const { return where_; }

  // Rows of a query with one bound uid ('?'), the columns of a row joined by '|'.
  std::vector<std::string> rows(const std::string& sql, std::int64_t uid) const {
    if (!cluster_) return testing_support::rows(where_, sql.c_str(), uid);
    std::string bound = sql;
    bound.replace(bound.find('?'), 1, std::to_string(uid));
    return cluster_->rows(where_, bound);
  }
  std::string countAndSum(std::int64_t uid) const {
    const auto r = rows("SELECT item, (SELECT sum(delta) FROM ledger l WHERE l.uid = u.uid) FROM users u WHERE uid = ?", uid);
    return r.empty() ? "no account" : r.front();
  }

 private:
  std::string where_, whyNot_;
  testing_support::PostgresCluster* cluster_ = nullptr;
};

// Both backends, for the suites that must hold on each.
inline const char* const kBackends[] = {"sqlite", "postgresql"};

}  // namespace testing_support
