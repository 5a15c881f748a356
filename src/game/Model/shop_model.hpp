#pragma once
// The server's item ledger for roses: the deal a consumption presents, the consumption itself,
// and the incentives that grant roses. The device never counts roses itself: every answer's
// `my_item` becomes the user record's `item`.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "Module/object.hpp"

namespace game {

struct App;

class shop_model : public EventObject {
 public:
  // The events it sends, each with `phase` = the answer's `result` and `data` = the whole answer
  // (null when it is not JSON), after the caller's own answer callback.
  static constexpr const char* kConsumeInitEvent = "shop_model-consumeInit";
  static constexpr const char* kConsumeUnmanagedEvent = "shop_model-consumeUnmanaged";
  static constexpr const char* kShareEvent = "shop_model-share";
  static constexpr const char* kRewardEvent = "shop_model-reward";
  static constexpr const char* kReviewEvent = "shop_model-review";

  // Hears the decoded answer of the request it was given to; the request layer's give-up goes
  // to the separate failure callback.
  using Answer = std::function<void(const json& answer)>;
  using GiveUp = std::function<void()>;

  explicit shop_model(App& app) : app_(app) {}

  // A deal for the next consumption: `deal_token` and `consume_count`.
  void consumeInit(Answer done, GiveUp onGiveUp = {}, const json& productId = 2);
  void consumeUnmanaged(const json& productId, const std::string& transactionId, const std::string& dealToken,
                        Answer done, GiveUp onGiveUp = {});
  // Asks for the reward named by `type` (empty: none named).
  void share(const std::string& type, Answer done, GiveUp onGiveUp = {});
  // A reward entry of the shop; a missing product id is a programming error.
  void reward(const json& productId, Answer done, GiveUp onGiveUp = {});
  void review(Answer done, GiveUp onGiveUp = {});

 private:
  void send(const std::string& path, const char* event, json fields, Answer done, GiveUp onGiveUp);
  // "item-get" with the player's level and stage.
  void logGet(const std::string& type);
  App& app_;
};

}  // namespace game
