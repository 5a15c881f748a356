/*
 * Holds a running number in memory and copies it to one field of the player record after a change,
 * then announces it. `init` comes first: until it has run, `save` writes nothing, though the
 * events are still sent.
 */
#include "Controller/point.hpp"

#include "Controller/playerInfo.hpp"
#include "Module/fatal.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

// Text that is not a number counts as 0, so the change is still saved and announced.
double amountOf(const json& amount) {
  if (amount.is_null()) fatal("Fatal Error : not found num");
  const auto n = toNumber(amount);
  return n ? n->get<double>() : 0;
}

}  // namespace

void point::init() {
  const json& data = record_.playerInfoData;
  set_ = true;
  if (data.is_object() && data.contains(key_) && toNumber(data[key_])) {
    point_ = boundedNumber(toNumber(data[key_])->get<double>());
    return;
  }
  point_ = limit;
  record_.set(key_, limit);
}

double point::add(double amount) {
  const double next = boundedNumber(point_ + amount);
  // Landing exactly on the limit counts as reaching it: 90 plus 10 with limit 100 takes the path
  // below.
  if (!is_limited || next < limit) {
    point_ = next;
    save();
    announce(kUpdateFinishSuffix);
    return next;
  }
  point_ = limit;
  save();
  announce(kOverFinishSuffix);
  return limit;
}

double point::increment(const json& amount) { return add(amountOf(amount)); }

double point::autoIncrement() {
  return add(count * record_.num("iab_exp", 1));
}

double point::decrement(const json& amount) {
  // Kept unclamped to tell the caller about a shortfall: 30 minus 50 gives -20, so 0 is stored and
  // -1 returned.
  const double next = boundedNumber(point_ - amountOf(amount));
  point_ = next >= 0 ? next : 0;
  save();
  announce(kUpdateFinishSuffix);
  return next >= 0 ? next : -1;
}

void point::reset(const json& newCount, const json& newLimit) {
  point_ = 0;
  if (auto c = toNumber(newCount)) count = c->get<double>();
  if (auto l = toNumber(newLimit)) limit = l->get<double>();
  save();
  announce(kUpdateFinishSuffix);
}

void point::save() {
  if (set_) record_.set(key_, storedNumber(point_));
}

void point::announce(const char* what) { dispatchEvent({key_ + what, {{"point", point_}}}); }

}  // namespace game
