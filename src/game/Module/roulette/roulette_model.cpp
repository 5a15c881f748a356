/*
 * Turns the angle at which the wheel stops into a prize row and credits a row to the player. The
 * angle picks a sector, the sector indexes a fixed table, and the row goes out both as event data
 * and as the return value. Nothing is credited at that point: paying is a separate call that takes
 * a row and switches on its key.
 */
#include "Module/roulette/roulette_model.hpp"

#include <cmath>

#include "App.hpp"
#include "Module/utils.hpp"

namespace game {

const json& roulette_model::prizes() {
  static const json table = [] {
    json rows = json::array();
    const int keys[kSectors][2] = {{kRarity, 1}, {kCandy, 1}, {kRarity, 2}, {kRose, 1}, {kCharm, 20}, {kRarity, 3},
                                   {kCharm, 10}, {kCandy, 1}, {kRarity, 5}, {kRose, 1}, {kCharm, 5},  {kCharm, 15}};
    for (const auto& [key, value] : keys) rows.push_back({{"key", key}, {"value", value}});
    return rows;
  }();
  return table;
}

int roulette_model::sector(double rotation) {
  if (!std::isfinite(rotation)) rotation = 0;
  // The sign is dropped because the wheel turns backwards. A rotation of -725.5 gives 5.5 after
  // the modulo, then 5, which is sector 1; 359.9 gives 359, and 359 / 30 is 11, so sector 12.
  const double a = std::floor(std::fmod(std::abs(rotation), 360.0));
  return static_cast<int>(a / kSectorDegrees) + 1;
}

json roulette_model::get(double rotation) {
  const json prize = prizes()[static_cast<std::size_t>(sector(rotation) - 1)];
  dispatchEvent({kGetEvent, {{"data", prize}}});
  return prize;
}

void roulette_model::publish(const json& prize) {
  const int key = static_cast<int>(numberOf(prize, "key"));
  const json given = prize.is_object() ? prize.value("value", json()) : json();
  // Numeric text counts as a number here, so a `value` of "20" pays 20 and not the usual amount.
  const auto amount = [&given](int usual) { return toNumber(given).value_or(usual); };
  const auto& c = app_.config;
  switch (key) {
    case kCandy: {
      const json n = amount(1);
      app_.love_path.add_sub(n);
      return told(c.love_path + "を" + n.dump() + "個手に入れました。");
    }
    case kCharm: {
      const json n = amount(5);
      app_.strength.increment(n);
      return told("経験値を" + n.dump() + "手に入れました。");
    }
    case kRose:
      // Told before the server has answered; the ledger sends the grant again at later starts
      // until it does, and the answer brings the new rose count.
      told(c.charge_potion_name + "を手に入れました。");
      return app_.transaction.grant("roulette-" + localStamp(app_.rt.now()), nullptr);
    case kRarity: {
      const json n = amount(3);
      app_.playerInfo.set("rarity", app_.playerInfo.num("rarity") + n.get<double>());
      return told("レア遭遇力が" + n.dump() + "アップしました。");
    }
    default:
      dprint(app_.print, "roulette_model: no prize of key", key);
  }
}

void roulette_model::told(const std::string& message) { app_.rt.native.showAlert("", message, {"OK"}); }

}  // namespace game
