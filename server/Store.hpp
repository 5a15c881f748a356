#pragma once
// Where accounts live. The endpoints see only this interface so the backend can change
// (SQLite or PostgreSQL); every implementation must be safe to call from several threads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace server {

// What the game reports about itself at registration; a field left out is stored as absent.
struct DeviceInfo {
  std::optional<std::string> app_ver, platform, model, platform_ver, device_id;
};

struct User {
  std::int64_t uid = 0;
  std::string token_hash;
  std::int64_t login_num = 0;
  std::int64_t item = 0;           // roses
  std::int64_t consume_count = 0;  // roses consumed so far
  std::int64_t story_id = 0;       // 0 until the player picks a story
  std::int64_t created = 0;        // seconds since the epoch
  DeviceInfo device;
};

// What a device tells the notification registry about itself; a field left out is stored as absent.
struct PushDevice {
  std::optional<std::string> platform, language, app_ver;
};

// Why a change of a rose count was not made.
enum class Refusal { none, not_enough, deal_spent, unknown_deal, daily_limit, too_soon };

// What a change of a rose count came to. A repeated transaction id answers the first outcome
// (with the account's counts as they now stand) and changes nothing.
struct Change {
  Refusal refusal = Refusal::none;
  std::int64_t item = 0;  // the account's roses after the call
  std::int64_t consume_count = 0;
  std::string next_deal_token;  // a consumption's next deal
};

// One rose spent against a deal the account holds; the deal is used up, next_deal_token opens.
struct Consumption {
  std::string transaction_id;
  std::string deal_token;
  std::string next_deal_token;
  std::int64_t time = 0;
};

// How often grants of one reason may come: at most per_day since day_start, and cooldown
// seconds apart.
struct Quota {
  std::int64_t per_day = 0;
  std::int64_t day_start = 0;
  std::int64_t cooldown = 0;
};

// Roses given to an account. The transaction id names the grant: the same one twice pays once.
struct Grant {
  std::string transaction_id;
  std::string reason;
  std::int64_t items = 0;
  std::int64_t time = 0;
  std::optional<Quota> quota;
};

// What settling a deal found: it had been consumed, or it was still open and is now void (no
// consumption can use it any more), or the account never held it.
enum class Settled { consumed, voided, unknown };

// Which deals an account keeps: its newest open ones, and settled ones (used or void) for a
// while, so a device's journal can still learn how its deal ended.
struct DealKeeping {
  std::int64_t open_deals = 16;
  std::int64_t settled_seconds = 90 * 86400;
};

class Store {
 public:
  virtual ~Store() = default;
  // Adds a user holding startItems roses and answers its fresh uid.
  virtual std::int64_t createUser(const std::string& tokenHash, const DeviceInfo& device, std::int64_t created,
                                  std::int64_t startItems) = 0;
  virtual std::optional<User> findUser(std::int64_t uid) = 0;
  // Counts one more login and answers the user as it now stands.
  virtual std::optional<User> recordLogin(std::int64_t uid) = 0;
  virtual void setStory(std::int64_t uid, std::int64_t storyId) = 0;

  // The rose ledger. Every change of a count is one transaction that writes a ledger row beside
  // the new count; a count never goes below zero. The uid must name a user.
  // Opens a one-use deal for the account and answers its counts. The account's deals past the
  // keeping rule go in the same transaction, so asking for deals cannot grow the table.
  virtual Change openDeal(std::int64_t uid, const std::string& dealToken, std::int64_t time, const DealKeeping& keeping) = 0;
  virtual Change consume(std::int64_t uid, const Consumption& consumption) = 0;
  virtual Change grant(std::int64_t uid, const Grant& grant) = 0;
  virtual Settled settleDeal(std::int64_t uid, const std::string& dealToken) = 0;
  // Failed logins, by a key naming an account or an address: notes one at time and answers how
  // many the key has had since `since` (older ones are forgotten); failures() only counts.
  virtual std::int64_t noteFailure(const std::string& key, std::int64_t time, std::int64_t since) = 0;
  virtual std::int64_t failures(const std::string& key, std::int64_t since) = 0;
  // The notification registry: updates the registration `known` names when there is one, else
  // adds one under `fresh`; answers the registration's id.
  virtual std::string registerPush(const std::optional<std::string>& known, const std::string& fresh,
                                   const PushDevice& device, std::int64_t time) = 0;
  // The sum of the account's ledger rows, which equals its count: the balance check.
  virtual std::int64_t ledgerSum(std::int64_t uid) = 0;
};

// Opens (creating when missing) a SQLite database in WAL mode; throws std::runtime_error.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file);

// Connects to a PostgreSQL database (a libpq connection string or "postgresql://" address)
// with a pool of connections, setting up the tables when they are missing; throws
// std::runtime_error.
std::unique_ptr<Store> openPostgresStore(const std::string& conninfo, std::size_t connections);

// "postgresql://…" or "postgres://…" is a PostgreSQL database, anything else a SQLite file.
bool isPostgresAddress(const std::string& where);
std::unique_ptr<Store> openStore(const std::string& where, std::size_t connections);

}  // namespace server
