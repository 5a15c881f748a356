/*
 * Posts item and incentive requests and carries the server's item count into the user record. The
 * public methods build their fields and leave the rest to `send`, which adds the account's token
 * and id. When an answer comes, the count is updated first, then the caller's callback runs, then
 * the event goes out, so both already see the new count.
 */
#include "Model/shop_model.hpp"

#include "App.hpp"
#include "Module/fatal.hpp"
#include "Module/utils.hpp"

namespace game {

void shop_model::consumeInit(Answer done, GiveUp onGiveUp, const json& productId) {
  send("item/get_item.php", kConsumeInitEvent, {{"product_id", productId}}, std::move(done), std::move(onGiveUp));
}

void shop_model::consumeUnmanaged(const json& productId, const std::string& transactionId, const std::string& dealToken,
                                  Answer done, GiveUp onGiveUp) {
  send("item/consume_unmanaged.php", kConsumeUnmanagedEvent,
       {{"product_id", productId}, {"transaction_id", transactionId}, {"deal_token", dealToken}}, std::move(done),
       std::move(onGiveUp));
}

void shop_model::share(const std::string& type, Answer done, GiveUp onGiveUp) {
  json fields = json::object();
  // With no type named, nothing is logged and the request carries no `type` field.
  if (!type.empty()) {
    logGet(type);
    fields["type"] = type;
  }
  send("incentive/share.php", kShareEvent, std::move(fields), std::move(done), std::move(onGiveUp));
}

void shop_model::reward(const json& productId, Answer done, GiveUp onGiveUp) {
  if (productId.is_null()) fatal("Fatal error : not found product_id");
  // Logged before the request goes out, so the entry records that a reward was asked for, not that
  // the server granted it.
  logGet("reward-" + fieldText(productId));
  send("incentive/reward.php", kRewardEvent, {{"product_id", productId}}, std::move(done), std::move(onGiveUp));
}

void shop_model::review(Answer done, GiveUp onGiveUp) {
  send("incentive/review.php", kReviewEvent, json::object(), std::move(done), std::move(onGiveUp));
}

void shop_model::logGet(const std::string& type) {
  app_.analytics.logEvent("item-get", {{"type", type},
                                       {"level", app_.playerInfo.playerInfoData.value("level", json())},
                                       {"stage", app_.playerInfo.playerInfoData.value("storyPhase", json())}});
}

// The answer callback keeps `event` as a bare pointer and also holds `this`, so the name must be a
// constant that outlives the request, and so must the model.
void shop_model::send(const std::string& path, const char* event, json fields, Answer done, GiveUp onGiveUp) {
  const json& user = app_.user_model.userInfoData;
  fields["token"] = user.value("token", json());
  fields["uid"] = user.value("id", json());
  app_.fnetwork.request(
      app_.config.urlBase + path, "POST",
      [this, event, done = std::move(done)](const Event& e) {
        json answer = decodeOutside(e.text("response"));
        // Text that did not decode becomes a plain null, which the callback and the event's `data`
        // can carry like any other value.
        if (answer.is_discarded()) answer = nullptr;
        // The server's count, 0 included, is the device's count; no other number is.
        if (answer.is_object() && answer.contains("my_item"))
          if (auto count = toNumber(answer["my_item"]); count && *count >= 0) app_.user_model.userInfoData["item"] = *count;
        if (done) done(answer);
        dispatchEvent({event, {{"phase", answer.is_object() ? answer.value("result", json()) : json()}, {"data", answer}}});
      },
      fields, std::move(onGiveUp));
}

}  // namespace game
