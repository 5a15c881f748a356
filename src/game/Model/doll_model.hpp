#pragma once
// The doll catalogue: the collectibles that fill the tap game, with their draw weights. Kept in
// "doll_data.txt", seeded from the shipped "Json/doll_data.json".
#include <nlohmann/json.hpp>

#include "Module/object.hpp"
#include "Module/seeded_list.hpp"

namespace game {

struct App;

class doll_model : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kInitEvent = "doll_model-init";
  static constexpr const char* kReloadEvent = "doll_model-reload";

  explicit doll_model(App& app);

  // The draw list: the catalogue's records in order, each with its `gacha_rate`; null until loaded.
  json data;
  int dataNum = 15;
  // Whether the rare-doll multiplier (`iab_rare` of the player record) is above 1.
  bool is_rarity = false;

  // Loads the catalogue (the working copy, else the seed), saves it, dispatches
  // "doll_model-reload", rebuilds the draw weights from the player record, then dispatches
  // "doll_model-init" (`data`: the draw list). `stage` is not used.
  void init(const json& stage = nullptr);
  // The draw list's record at position `id` (from 1), or null when there is none.
  json get(int id) const;
  // A doll drawn by weight; null when the catalogue holds no doll.
  json gacha();
  // A doll of at least the given rarity, drawn by rounded weight; null when the catalogue holds
  // no doll. When no doll is that rare, the rarest dolls are drawn among instead.
  json gachaConfirmRarity(int minimum = 1);
  // The doll a charge icon shows for an option: with `rarity`, a doll of at least that rarity
  // (rounded up) even when `data` is given; else the record in `data`; else a plain draw.
  json pick(const json& option);
  // Saves the catalogue and dispatches "doll_model-reload" (`data`: the catalogue).
  void reload();

  // The catalogue as loaded (without the run-time `gacha_rate`); null until loaded.
  const json& list() const { return list_; }

  // --- The arithmetic, for the model and its tests ---

  // A record's draw weight: its `rate`; for a rarity above 2, (rate + rarityBonus / 10000) × 100,
  // times `iabRare` when `isRarity`. A missing, non-numeric or negative rate weighs 0.
  static double weightOf(const json& record, double rarityBonus, double iabRare, bool isRarity);
  // A record's `rarity` as a number (numeric text converts); 0 when missing.
  static double rarityOf(const json& record);
  // The plain draw's walk for a drawn r (1 to the total weight rounded down): the index (from 0)
  // of the first record whose running sum of `gacha_rate`, rounded down, is at least r; -1 if none.
  static int gachaWalk(const json& drawList, long long r);
  // The rarity draw's range: how many of the values 1 … Σ ceil(gacha_rate) land, by the walk on
  // the running sum rounded up, on a record of at least `minimum` rarity.
  static long long confirmRange(const json& drawList, double minimum);
  // The record (index from 0) that the k-th of those values (1 to `confirmRange`) lands on; -1 if none.
  static int confirmWalk(const json& drawList, double minimum, long long k);

 private:
  void rebuildWeights();
  App& app_;
  SeededList files_;
  json list_;
};

}  // namespace game
