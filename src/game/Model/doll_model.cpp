#include "Model/doll_model.hpp"

#include <algorithm>
#include <cmath>

#include "App.hpp"

namespace game {

namespace {

// Rounding of weights and running sums, forgiving the last bits of binary arithmetic: a sum
// that is 52 in decimal but 51.99999999999999 in binary still rounds down to 52.
constexpr double kSlack = 1e-9;
long long roundDown(double x) { return static_cast<long long>(std::floor(x + kSlack)); }
long long roundUp(double x) { return static_cast<long long>(std::ceil(x - kSlack)); }

bool given(const json& option, const char* field) {
  return option.is_object() && option.contains(field) && !option[field].is_null();
}

// A draw-list record's weight; non-records, and weights that are missing or below 0, weigh 0.
double drawWeight(const json& record) {
  return std::max(0.0, numberOf(record, "gacha_rate"));
}

}  // namespace

doll_model::doll_model(App& app) : app_(app), files_(app.lib, app.print, app.config.JsonDir, "doll_data",
              {{"unlock"}, {{"unlock"}}}) {}

double doll_model::rarityOf(const json& record) {
  return numberOf(record, "rarity");
}

double doll_model::weightOf(const json& record, double rarityBonus, double iabRare, bool isRarity) {
  if (!record.is_object()) return 0;
  const double rate = std::max(0.0, numberOf(record, "rate"));
  if (rarityOf(record) <= 2) return rate;
  double w = (rate + rarityBonus / 10000) * 100;
  if (isRarity) w *= iabRare;
  return std::isfinite(w) ? std::max(0.0, w) : 0.0;
}

void doll_model::init(const json&) {
  is_rarity = app_.playerInfo.num("iab_rare") > 1;
  json loaded = files_.load();
  if (loaded.is_array() && loaded.empty()) {
    // An empty working copy has no doll to draw: the seed's text takes its place, and is read.
    files_.save(loaded, true);
    loaded = files_.load();
  }
  if (loaded.is_array()) {
    list_ = std::move(loaded);
    reload();
  } else {
    dprint(app_.print, "doll_model: no catalogue, keeping", list_.is_array() ? list_.size() : 0, "dolls");
  }
  rebuildWeights();
  if (list_.is_array()) dataNum = static_cast<int>(list_.size());
  dispatchEvent({kInitEvent, {{"data", data}}});
}

void doll_model::rebuildWeights() {
  if (!list_.is_array()) return;
  const double bonus = app_.playerInfo.num("rarity");
  const double iabRare = app_.playerInfo.num("iab_rare");
  json draw = json::array();
  for (const json& r : list_) {
    json d = r;
    if (d.is_object()) d["gacha_rate"] = weightOf(r, bonus, iabRare, is_rarity);
    draw.push_back(std::move(d));
  }
  data = std::move(draw);
}

void doll_model::reload() {
  files_.save(list_, true);
  dispatchEvent({kReloadEvent, {{"data", list_}}});
}

json doll_model::get(int id) const {
  if (!data.is_array() || id < 1 || static_cast<std::size_t>(id) > data.size()) return nullptr;
  const json& r = data[static_cast<std::size_t>(id) - 1];
  return r.is_object() ? r : json();
}

int doll_model::gachaWalk(const json& drawList, long long r) {
  if (!drawList.is_array()) return -1;
  double sum = 0;
  for (std::size_t i = 0; i < drawList.size(); ++i) {
    sum += drawWeight(drawList[i]);
    if (drawList[i].is_object() && roundDown(sum) >= r) return static_cast<int>(i);
  }
  return -1;
}

json doll_model::gacha() {
  if (!data.is_array()) return nullptr;
  double total = 0;
  std::vector<std::size_t> dolls;
  for (std::size_t i = 0; i < data.size(); ++i) {
    total += drawWeight(data[i]);
    if (data[i].is_object()) dolls.push_back(i);
  }
  if (dolls.empty()) return nullptr;
  const long long top = roundDown(total);
  if (top >= 1) {
    const int i = gachaWalk(data, app_.rt.random.range(1, top));
    return i >= 0 ? data[static_cast<std::size_t>(i)] : json();
  }
  if (total > 0) {
    // Less than one in all: no whole r could be drawn, so the weights are used unrounded.
    const double u = app_.rt.random.uniform() * total;
    double sum = 0;
    for (std::size_t i : dolls) {
      const double w = drawWeight(data[i]);
      sum += w;
      if (w > 0 && sum > u) return data[i];
    }
    // u fell into the last bits of the total: the last doll with any weight.
    for (auto it = dolls.rbegin(); it != dolls.rend(); ++it)
      if (drawWeight(data[*it]) > 0) return data[*it];
  }
  // No weight at all: every doll is as likely as another.
  return data[dolls[static_cast<std::size_t>(app_.rt.random.range(0, static_cast<long long>(dolls.size()) - 1))]];
}

// The described draw takes r from 1 to Σ ceil(weight) and the first record whose running sum,
// rounded up, is at least r; a record below the minimum, or no record at all (r above the
// rounded-up whole sum), means drawing again. Record i is therefore hit by the
// ceil(S_i) - ceil(S_i-1) values of r just above the previous record's, and the redraws leave
// each qualifying record a chance in proportion to its count: that is the draw made here, once.
long long doll_model::confirmRange(const json& drawList, double minimum) {
  if (!drawList.is_array()) return 0;
  double sum = 0;
  long long before = 0, count = 0;
  for (const json& r : drawList) {
    sum += drawWeight(r);
    const long long upTo = roundUp(sum);
    if (r.is_object() && rarityOf(r) >= minimum) count += upTo - before;
    before = upTo;
  }
  return count;
}

int doll_model::confirmWalk(const json& drawList, double minimum, long long k) {
  if (!drawList.is_array() || k < 1) return -1;
  double sum = 0;
  long long before = 0, count = 0;
  for (std::size_t i = 0; i < drawList.size(); ++i) {
    const json& r = drawList[i];
    sum += drawWeight(r);
    const long long upTo = roundUp(sum);
    if (r.is_object() && rarityOf(r) >= minimum) {
      count += upTo - before;
      if (count >= k) return static_cast<int>(i);
    }
    before = upTo;
  }
  return -1;
}

json doll_model::gachaConfirmRarity(int minimum) {
  if (!data.is_array()) return nullptr;
  bool any = false;
  double rarest = 0;
  for (const json& r : data) {
    if (!r.is_object()) continue;
    rarest = any ? std::max(rarest, rarityOf(r)) : rarityOf(r);
    any = true;
  }
  if (!any) return nullptr;
  double least = minimum;
  if (least > rarest) {
    // No doll is that rare: the nearest thing is a doll of the highest rarity there is.
    dprint(app_.print, "doll_model: no doll of rarity", minimum, "- drawing among rarity", rarest);
    least = rarest;
  }
  const long long range = confirmRange(data, least);
  if (range >= 1) {
    const int i = confirmWalk(data, least, app_.rt.random.range(1, range));
    if (i >= 0) return data[static_cast<std::size_t>(i)];
  }
  // The qualifying dolls weigh nothing: the last of them.
  for (auto it = data.rbegin(); it != data.rend(); ++it)
    if (it->is_object() && rarityOf(*it) >= least) return *it;
  return nullptr;
}

json doll_model::pick(const json& option) {
  if (given(option, "rarity")) {
    const auto minimum = toNumber(option["rarity"]);
    return gachaConfirmRarity(minimum ? static_cast<int>(std::ceil(minimum->get<double>())) : 1);
  }
  if (given(option, "data")) return option["data"];
  return gacha();
}

}  // namespace game
