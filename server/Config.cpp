/*
 * Turns a JSON settings file into a Config, starting from the built-in values and overwriting what
 * the file names. Config::fromFile walks the top-level keys and has each value's type and range
 * tested before it is read; the ledger and its shares have walkers of their own. Unknown keys are
 * refused, except inside profile_defaults, so a misspelt setting stops the load instead of being
 * ignored. A refused value is thrown as a ConfigError, which fromFile rethrows with the file's
 * path in front.
 */
#include <fstream>
#include <stdexcept>

#include "server/Server.hpp"

namespace server {

nlohmann::json defaultProfileSettings() {
  // A list made up of pairs that start with a string becomes a JSON object; one entry of another
  // shape would turn the whole value into an array.
  return {
      {"ads_type", "banner"},   {"interstitial", 1},    {"ads_stage", 1},         {"page_interval", 3},
      {"icon_interval", 20},    {"recovery_time", 8},   {"recover_type", "share"}, {"is_block", 0},
      {"is_incentive", 1},      {"is_tested", false},   {"is_rewarded", false},   {"charge_diff", 1800},
      {"roulette_diff", 300},
  };
}

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Marks a refused value, so fromFile can catch these alone; its callers see a plain
// std::runtime_error.
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string text(const json& v, const char* key) {
  // The type test comes first because get on another type would throw nlohmann's own exception,
  // which is no std::runtime_error and would pass fromFile's catch.
  if (!v.is_string()) throw ConfigError(std::string(key) + " must be a string");
  return v.get<std::string>();
}

fs::path pathFrom(const json& v, const char* key, const fs::path& base) {
  const fs::path p = text(v, key);
  // A relative path counts from the config file's folder, not the working directory: with base
  // /srv/game, "content" gives /srv/game/content. An empty string stays empty rather than becoming
  // the folder itself.
  return p.empty() || p.is_absolute() ? p : base / p;
}

std::size_t positiveSize(const json& v, const char* key) {
  // The parser stores whole numbers from 0 up as unsigned, so -1 and 2.0 both fail the first test,
  // and 0 fails the second.
  if (!v.is_number_unsigned() || v.get<std::size_t>() == 0)
    throw ConfigError(std::string(key) + " must be a whole number above 0");
  return v.get<std::size_t>();
}

// Both ends of the range are allowed. The full key goes into the message, so a settled_deal_days
// of 0 reads "ledger.settled_deal_days must be a whole number from 1 to 3650".
std::int64_t wholeIn(const json& v, const std::string& key, std::int64_t least, std::int64_t most) {
  if (!v.is_number_integer() || v.get<std::int64_t>() < least || v.get<std::int64_t>() > most)
    throw ConfigError(key + " must be a whole number from " + std::to_string(least) + " to " + std::to_string(most));
  return v.get<std::int64_t>();
}

const json& object(const json& v, const std::string& key) {
  if (!v.is_object()) throw ConfigError(key + " must be an object");
  return v;
}

constexpr std::int64_t kMostItems = 1'000'000;
constexpr std::int64_t kMostSeconds = 366 * 24 * 3600;
constexpr std::int64_t kMostOffset = 14 * 3600;

// The rule comes in by value with its present settings, so keys the file leaves out keep them.
ShareRule shareFrom(const json& v, const std::string& name, ShareRule rule) {
  for (const auto& [key, value] : object(v, name).items()) {
    const std::string where = name + "." + key;
    if (key == "items") {
      rule.items = wholeIn(value, where, 1, kMostItems);
    } else if (key == "daily_limit") {
      rule.daily_limit = wholeIn(value, where, 0, kMostItems);
    } else if (key == "cooldown") {
      rule.cooldown = wholeIn(value, where, 0, kMostSeconds);
    } else {
      throw ConfigError("unknown key \"" + where + "\"");
    }
  }
  return rule;
}

LedgerSettings ledgerFrom(const json& v, LedgerSettings s) {
  for (const auto& [key, value] : object(v, "ledger").items()) {
    if (key == "start_items") {
      s.start_items = wholeIn(value, "ledger.start_items", 0, kMostItems);
    } else if (key == "review_items") {
      s.review_items = wholeIn(value, "ledger.review_items", 1, kMostItems);
    } else if (key == "day_utc_offset") {
      s.day_utc_offset = wholeIn(value, "ledger.day_utc_offset", -kMostOffset, kMostOffset);
    } else if (key == "open_deals") {
      s.deals.open_deals = wholeIn(value, "ledger.open_deals", 1, 1000);
    } else if (key == "settled_deal_days") {
      // Given in days but kept in seconds: 30 becomes 2592000.
      s.deals.settled_seconds = wholeIn(value, "ledger.settled_deal_days", 1, 3650) * 86400;
    } else if (key == "shares") {
      for (const auto& [name, rule] : object(value, "ledger.shares").items()) {
        if (name.empty()) throw ConfigError("ledger.shares: a type needs a name");
        // Passing in the entry already there lets a file change one setting of a known share type,
        // such as its cooldown, and keep the rest.
        s.shares[name] = shareFrom(rule, "ledger.shares." + name, s.shares[name]);
      }
    } else {
      throw ConfigError("unknown key \"ledger." + key + "\"");
    }
  }
  return s;
}

}  // namespace

Config Config::fromFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  const json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error(file.string() + ": not valid JSON");
  if (!doc.is_object()) throw std::runtime_error(file.string() + ": must hold a JSON object");

  const fs::path base = file.parent_path();
  Config c;
  try {
    for (const auto& [key, v] : doc.items()) {
      if (key == "listen_host") {
        c.listen_host = text(v, "listen_host");
      } else if (key == "listen_port") {
        // Compared as long long before narrowing: 4294967376 would read as 80 in a 32-bit int and
        // slip past the check.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 65535)
          throw ConfigError("listen_port must be a whole number from 0 to 65535");
        c.listen_port = v.get<int>();
      } else if (key == "db") {
        // A Postgres address is kept as written, since joining it to the config folder would spoil
        // it. Other values are file paths.
        c.db = isPostgresAddress(text(v, "db")) ? fs::path(text(v, "db")) : pathFrom(v, "db", base);
      } else if (key == "content") {
        c.content = pathFrom(v, "content", base);
      } else if (key == "profile_defaults") {
        if (!v.is_object()) throw ConfigError("profile_defaults must be an object");
        // Merges key by key, so settings the file does not name stay as they were; a nested object
        // is replaced whole.
        c.profile_defaults.update(v);
      } else if (key == "max_body") {
        c.max_body = positiveSize(v, "max_body");
      } else if (key == "max_field") {
        c.max_field = positiveSize(v, "max_field");
      } else if (key == "log_requests") {
        if (!v.is_boolean()) throw ConfigError("log_requests must be true or false");
        c.log_requests = v.get<bool>();
      } else if (key == "db_connections") {
        c.db_connections = static_cast<std::size_t>(wholeIn(v, "db_connections", 1, 1000));
      } else if (key == "threads") {
        c.threads = static_cast<std::size_t>(wholeIn(v, "threads", 1, 1024));
      } else if (key == "ledger") {
        c.ledger = ledgerFrom(v, c.ledger);
      } else if (key == "lockout") {
        for (const auto& [name, value] : object(v, "lockout").items()) {
          if (name == "account_failures") c.lockout.account_failures = wholeIn(value, "lockout.account_failures", 1, 1000000);
          else if (name == "address_failures") c.lockout.address_failures = wholeIn(value, "lockout.address_failures", 1, 1000000);
          else if (name == "window_seconds") c.lockout.window_seconds = wholeIn(value, "lockout.window_seconds", 1, 86400);
          else throw ConfigError("unknown key \"lockout." + name + "\"");
        }
      } else if (key == "trusted_proxies") {
        if (!v.is_array()) throw ConfigError("trusted_proxies must be a list of addresses");
        // The file's list replaces the one held so far, so an empty list leaves no proxies.
        c.trusted_proxies.clear();
        for (const auto& proxy : v) {
          if (!proxy.is_string() || proxy.get<std::string>().empty()) throw ConfigError("trusted_proxies must be a list of addresses");
          c.trusted_proxies.push_back(proxy.get<std::string>());
        }
      } else if (key == "video_key") {
        c.video_key = text(v, "video_key");
        if (c.video_key.size() < 32) throw ConfigError("video_key must be at least 32 characters");
      } else if (key == "video_key_file") {
        c.video_key_file = pathFrom(v, "video_key_file", base);
      } else if (key == "public_url") {
        c.public_url = text(v, "public_url");
        if (!(c.public_url.starts_with("http://") || c.public_url.starts_with("https://")) || !c.public_url.ends_with("/"))
          throw ConfigError("public_url must be an http:// or https:// address ending in /");
      } else {
        throw ConfigError("unknown key \"" + key + "\"");
      }
    }
  } catch (const ConfigError& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  return c;
}

}  // namespace server
