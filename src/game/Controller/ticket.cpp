/*
 * Keeps the candy counts and the refill day as fields of the player record and caches nothing, so
 * each call starts from the record's current values. Changes to two fields are assigned first and
 * followed by one reload.
 */
#include "Controller/ticket.hpp"

#include <algorithm>
#include <ctime>

#include "Controller/playerInfo.hpp"
#include "Module/utils.hpp"

namespace game {

int localDateNumber(std::int64_t epochSeconds) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 give 20240305, and later dates give
  // larger numbers.
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

double ticket::field(const char* key) const {
  const auto n = toNumber(record_.playerInfoData.value(key, json()));
  return n ? n->get<double>() : 0;
}

void ticket::consume() {
  const double ready = field("ticket");
  if (ready > 0) record_.set("ticket", storedNumber(ready - 1));
}

void ticket::add_sub(const json& amount) {
  const auto n = toNumber(amount);
  if (!n || n->get<double>() <= 0) return;
  record_.set("sub_ticket", storedNumber(field("sub_ticket") + n->get<double>()));
}

void ticket::charge(const json& amount) {
  const auto asked = toNumber(amount);
  if (!asked || asked->get<double>() <= 0) return;
  const double ready = field("ticket"), reserve = field("sub_ticket");
  // With 3 ready, 10 in reserve and 4 asked, 2 move, leaving 5 and 8. The outer max keeps a ready
  // count above 5 from flowing back.
  const double moved = std::max(0.0, std::min({asked->get<double>(), reserve, kReady - ready}));
  record_.assign("ticket", storedNumber(ready + moved));
  record_.assign("sub_ticket", storedNumber(reserve - moved));
  record_.reload();
}

int ticket::check(std::int64_t epochSeconds) {
  const int today = localDateNumber(epochSeconds);
  if (field("ticket_date") >= today) return -1;
  record_.assign("ticket", kReady);
  record_.assign("ticket_date", today);
  record_.reload();
  return 0;
}

}  // namespace game
