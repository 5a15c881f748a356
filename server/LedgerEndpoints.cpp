// The rose ledger's routes: deals and consumption, the deal journal's settling, and the grants.
// The game stores every answer's my_item as its count, so refusals carry it too.
#include <chrono>
#include <stdexcept>

#include "server/Endpoints.hpp"
#include "server/FormFields.hpp"
#include "server/Token.hpp"

namespace server {
namespace {

using nlohmann::json;

// The longest transaction id, deal token, share type or product id taken.
constexpr std::size_t kMaxLedgerField = 128;

// A transaction id or deal token: 1 to 128 letters and digits. Grants name their transactions
// with a ':' in them, so no consumption can take a grant's name.
const std::string* plainToken(const Form& form, std::string_view name) {
  // The returned pointer refers to the string inside `form`, so it is valid only as long as the
  // form. A missing, empty, overlong or oddly spelled field all come back as nullptr, and callers
  // need only one check.
  const std::string* text = field(form, name);
  constexpr std::string_view kAlnum = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (!text || text->empty() || text->size() > kMaxLedgerField || text->find_first_not_of(kAlnum) != std::string::npos) return nullptr;
  return text;
}

// The name of a timestamped share type ("roulette" of "roulette-20250101120000") when the time
// is a real one; any other text names nothing.
std::optional<std::string_view> shareName(std::string_view type) {
  constexpr std::size_t kStamp = 14;  // YYYYmmddHHMMSS
  // At least one character must precede the '-'. For "roulette-20250101120000", 23 characters
  // long, the '-' is expected at index 23 - 14 - 1 = 8.
  if (type.size() <= kStamp + 1 || type.size() > kMaxLedgerField || type[type.size() - kStamp - 1] != '-') return std::nullopt;
  const std::string_view stamp = type.substr(type.size() - kStamp);
  // Must come before `digits`, which subtracts '0' from each character without checking it.
  if (stamp.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto digits = [stamp](std::size_t at, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + static_cast<unsigned>(stamp[i] - '0');
    return value;
  };
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(digits(0, 4))), std::chrono::month(digits(4, 2)),
                                         std::chrono::day(digits(6, 2))};
  // `ok()` rejects dates such as 20250230. Second 60 is let through because a leap second is
  // written that way.
  if (!date.ok() || digits(8, 2) > 23 || digits(10, 2) > 59 || digits(12, 2) > 60) return std::nullopt;
  // A view into `type`, so it must not outlive the caller's string.
  return type.substr(0, type.size() - kStamp - 1);
}

// The time a ledger day that holds `now` began.
std::int64_t dayStart(std::int64_t now, std::int64_t utcOffset) {
  constexpr std::int64_t kDay = 24 * 3600;
  const std::int64_t local = now + utcOffset;
  // The doubled modulo keeps the remainder from going negative when `local` is below zero. With an
  // offset of 32400, now = 54000 gives local 86400 and remainder 0, so the day begins at 54000;
  // one second earlier still belongs to the day that began at -32400.
  return (local - ((local % kDay) + kDay) % kDay) - utcOffset;
}

// The texts are literals, so the views stay valid. Callers test for `Refusal::none` first, which
// leaves the empty text out of their answers.
std::string_view reasonFor(Refusal refusal) {
  switch (refusal) {
    case Refusal::not_enough: return "Fatal error item is not enough";
    case Refusal::deal_spent: return "Fatal error already purchased";
    case Refusal::unknown_deal: return "invalid deal_token";
    case Refusal::daily_limit: return "daily limit reached";
    case Refusal::too_soon: return "too soon";
    case Refusal::none: break;
  }
  return "";
}

// Puts the counts read at authentication into the shape the store returns, so a request refused
// before it reaches the store is answered through the same helpers.
Change countsOf(const User& user) {
  Change c;
  c.item = user.item;
  c.consume_count = user.consume_count;
  return c;
}

// Refusals go out with status 200; `result` is what tells them from a success.
Reply consumeRefused(std::string_view reason, const Change& counts) {
  return jsonReply({{"result", "error"}, {"reason", reason}, {"my_item", counts.item}, {"consume_count", counts.consume_count}});
}

Reply grantRefused(std::string_view reason, const Change& counts) {
  return jsonReply({{"result", "error"}, {"reason", reason}, {"my_item", counts.item}});
}

}  // namespace

Reply Endpoints::getItem(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return invalidAccount();
  const std::string deal = token::generate();
  // The counts come from the store's result, not from `user`, which was read earlier.
  const Change counts = store_.openDeal(user->uid, deal, clock_(), ledger_.deals);
  return jsonReply({{"result", "success"}, {"my_item", counts.item}, {"deal_token", deal}, {"consume_count", counts.consume_count}});
}

Reply Endpoints::consumeUnmanaged(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return invalidAccount();
  const std::string* transaction = plainToken(form, "transaction_id");
  if (!transaction) return consumeRefused("invalid transaction_id", countsOf(*user));
  const std::string* deal = plainToken(form, "deal_token");
  // A malformed token gets the same reason as one the store does not know.
  if (!deal) return consumeRefused(reasonFor(Refusal::unknown_deal), countsOf(*user));
  // The follow-up token is generated before the outcome is known and handed to the store with the
  // rest; the answer takes its token from the store's result.
  const Change done = store_.consume(user->uid, {*transaction, *deal, token::generate(), clock_()});
  if (done.refusal != Refusal::none) return consumeRefused(reasonFor(done.refusal), done);
  return jsonReply({{"result", "success"},
                    {"my_item", done.item},
                    {"next_deal_token", done.next_deal_token},
                    {"consume_count", done.consume_count}});
}

Reply Endpoints::restoreDeal(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return invalidAccount();
  const std::string* deal = plainToken(form, "deal_token");
  // A missing or malformed token counts as unknown without asking the store.
  const Settled settled = deal ? store_.settleDeal(user->uid, *deal) : Settled::unknown;
  if (settled == Settled::unknown)
    return jsonReply({{"result", "error"}, {"reason", reasonFor(Refusal::unknown_deal)}, {"deletable", false}, {"deal_token", deal ? *deal : ""}});
  // `deal` cannot be null here, since a null one was settled as unknown and answered above.
  return jsonReply({{"result", "success"}, {"deletable", true}, {"consumed", settled == Settled::consumed}, {"deal_token", *deal}});
}

Reply Endpoints::shareIncentive(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return invalidAccount();
  const std::string* type = field(form, "type");
  const auto name = type ? shareName(*type) : std::nullopt;
  // A missing type, a bad timestamp and a name without a rule all end at `end()`, so one check
  // refuses all three.
  const auto rule = name ? ledger_.shares.find(*name) : ledger_.shares.end();
  if (rule == ledger_.shares.end()) return grantRefused("invalid type", countsOf(*user));
  // The clock is read once, so the grant's time and the start of its day cannot fall on different
  // sides of midnight.
  const std::int64_t now = clock_();
  const Quota quota{.per_day = rule->second.daily_limit, .day_start = dayStart(now, ledger_.day_utc_offset), .cooldown = rule->second.cooldown};
  // The transaction keeps the whole type, as in "share:roulette-20250101120000", while the reason
  // is only the rule's name, "roulette".
  return granted(*user, {.transaction_id = "share:" + *type, .reason = rule->first, .items = rule->second.items, .time = now, .quota = quota});
}

Reply Endpoints::rewardIncentive(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return invalidAccount();
  const std::string* product = field(form, "product_id");
  if (!product || product->size() > kMaxLedgerField) return grantRefused("invalid product_id", countsOf(*user));
  // The base is empty because only ids and amounts are read here. A missing file acts as an empty
  // list, so every product is then invalid.
  const json list = contentJson("reward.json", "").value_or(json::array());
  if (!list.is_array()) throw std::runtime_error("reward.json must hold a list");
  for (const json& entry : list) {
    const json id = entry.is_object() ? entry.value("product_id", json()) : json();
    // An id that is not a string is compared by its JSON text, so the number 101 matches "101".
    if ((id.is_string() ? id.get<std::string>() : id.dump()) != *product) continue;
    const json items = entry.value("item", json());
    // Refuses -1, 2.5 and "3"; an unsigned value too big for 64 signed bits turns negative in the
    // conversion and fails the second test. Only the matching entry is checked, so a bad one
    // elsewhere does not stop this grant.
    if (!items.is_number_unsigned() || items.get<std::int64_t>() < 1)
      throw std::runtime_error("reward.json: product " + *product + " needs \"item\", a whole number above 0");
    // The id depends on the product alone, so a repeated request presents the same transaction. No
    // quota applies.
    return granted(*user, {.transaction_id = "reward:" + *product, .reason = "reward", .items = items.get<std::int64_t>(), .time = clock_(), .quota = std::nullopt});
  }
  return grantRefused("invalid product_id", countsOf(*user));
}

Reply Endpoints::reviewIncentive(const Form& form) const {
  const auto user = authenticate(form);
  if (!user) return invalidAccount();
  // A constant id gives each account one possible review transaction.
  return granted(*user, {.transaction_id = "review:once", .reason = "review", .items = ledger_.review_items, .time = clock_(), .quota = std::nullopt});
}

// The shared last step of the three grant routes. Both outcomes report the count the store
// returned, not the one in `user`.
Reply Endpoints::granted(const User& user, const Grant& grant) const {
  const Change done = store_.grant(user.uid, grant);
  if (done.refusal != Refusal::none) return grantRefused(reasonFor(done.refusal), done);
  return jsonReply({{"result", "success"}, {"my_item", done.item}});
}

Reply Endpoints::rewardList(std::string_view base) const {
  // Needs no account, and an absent file is answered as an empty list.
  return jsonReply(contentJson("reward.json", base).value_or(json::array()));
}

}  // namespace server
