#pragma once
// How the server grants roses. Amounts, limits and pauses are the server's settings, never a
// request's, so a client cannot pay itself by what it sends.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "server/Store.hpp"

namespace server {

// One kind of timestamped grant ("roulette-20250101120000"): roses per grant, grants per
// account and day, and the least seconds between two grants.
struct ShareRule {
  std::int64_t items = 1;
  std::int64_t daily_limit = 10;
  std::int64_t cooldown = 0;
  bool operator==(const ShareRule&) const = default;
};

struct LedgerSettings {
  std::int64_t start_items = 0;            // a new account's roses
  std::int64_t review_items = 1;           // paid once per account
  std::int64_t day_utc_offset = 9 * 3600;  // a day begins at midnight at this offset (Japan's)
  DealKeeping deals;
  std::map<std::string, ShareRule, std::less<>> shares = {
      {"rewarded_video", ShareRule{}},
      // A minute under the game's 300 s between spins: a spin held turning longer than the next
      // would otherwise land its rose "too soon" after the player was told it was won.
      {"roulette", ShareRule{.cooldown = 240}},
  };
};

}  // namespace server
