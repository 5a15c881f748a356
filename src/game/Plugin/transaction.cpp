/*
 * Journals deals and grants as small files, so that one cut off before the server's answer can be
 * taken up again at a later start. A deal is stored under its deal token and leaves through
 * destroy or through a restore answer that allows it; a grant is stored before it is sent and
 * leaves when an object comes back. The check is the recovery pass over both folders: it sends
 * usable entries again and moves the others aside. Transaction ids are hashes over time, count,
 * user and a random draw.
 */
#include "Plugin/transaction.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "App.hpp"
#include "Module/fatal.hpp"
#include "Module/utils.hpp"
#include "platform/Crypto.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {

// A missing file, text that does not parse and JSON that is no object all become null, from which
// textMember gives an empty string. Callers therefore need only the one test for empty.
json decoded(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  json j = decodeOutside(*text);
  return j.is_object() ? j : json(nullptr);
}

std::string textMember(const json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

}  // namespace

std::string transaction::idText(std::int64_t seconds, long long count, const std::string& uid, long long draw) {
  char padded[32];
  // Pads the count to at least nine digits. Seconds 1700000000, count 12, user "u7" and draw 5
  // give "1700000000000000012u75". The buffer has room for any long long.
  std::snprintf(padded, sizeof padded, "%09lld", count);
  return std::to_string(seconds) + padded + uid + std::to_string(draw);
}

std::string transaction::makeId(std::int64_t seconds, const json& count, const json& uid, long long draw) {
  const std::string user = uid.is_null() ? std::string() : fieldText(uid);
  // Without a user there is nothing to hash, and the text "-1" is returned in place of the 64 hex
  // digits of a real id.
  if (user.empty()) return "-1";
  const auto n = toNumber(count);
  // A count that is not a number is hashed as 0.
  return platform::crypto::sha256Hex(idText(seconds, n ? static_cast<long long>(n->get<double>()) : 0, user, draw));
}

std::string transaction::new_(const json& count) {
  // The draw lets two ids made in the same second for the same count and user differ.
  return makeId(app_.rt.now(), count, app_.user_model.userInfoData.value("id", json()),
                app_.rt.bookkeeping.range(0, 1000000));
}

// The token becomes a file name, so separators and dots must not get through; letters and digits
// alone keep the path inside the journal folder. The cast is needed because isalnum is undefined
// for negative char values.
bool transaction::isDealToken(std::string_view token) {
  if (token.empty()) return false;
  for (char c : token)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

int transaction::save(const std::string& transactionId, const std::string& dealToken) {
  if (transactionId.empty()) fatal("ERROR : not found transaction_id!");
  if (dealToken.empty()) fatal("ERROR : not found deal_token!");
  if (!isDealToken(dealToken)) {
    dprint(app_.print, "transaction: a deal token that is not letters and digits is not journaled");
    return -1;
  }
  const std::string file = std::string(kFolder) + "/" + dealToken + ".json";
  // An existing journal is not overwritten: a second save with the same token returns -1, and the
  // first transaction id stays.
  if (app_.lib.readText(file)) return -1;
  // A deal token is a credential: the journal is readable by the owner only.
  return app_.lib.writeText(file, json{{"transaction_id", transactionId}, {"deal_token", dealToken}}.dump(),
                            platform::Base::Documents, true);
}

std::optional<std::string> transaction::journaled(const std::string& dealToken) {
  if (!isDealToken(dealToken)) return std::nullopt;
  const std::string id = textMember(decoded(app_.lib.readText(std::string(kFolder) + "/" + dealToken + ".json")),
                                    "transaction_id");
  if (id.empty()) return std::nullopt;
  return id;
}

void transaction::destroy(const std::string& dealToken) {
  // Tokens that fail the test were refused by save, so there is no journal of theirs to delete.
  if (isDealToken(dealToken)) app_.lib.deleteDocument(dealToken + ".json", kFolder);
}

void transaction::restore(const std::string& transactionId, const std::string& dealToken,
                          std::function<void(const json&)> done) {
  const json& user = app_.user_model.userInfoData;
  app_.fnetwork.request(app_.config.urlBase + "deal/restore.php", "POST",
                        [done = std::move(done)](const Event& e) {
                          const json answer = decodeOutside(e.text("response"));
                          // A reply that does not parse reaches the callback as null, which check
                          // treats as no leave to delete.
                          if (done) done(answer.is_discarded() ? json(nullptr) : answer);
                        },
                        {{"token", user.value("token", json())},
                         {"uid", user.value("id", json())},
                         {"transaction_id", transactionId},
                         {"deal_token", dealToken}});
}

void transaction::check() {
  if (!app_.lib.existsDirectory(kFolder)) {
    app_.lib.createDirectory(kFolder);
    return;
  }
  // The names first: settling removes entries from the folder being listed.
  const auto entries = [this](const char* folder) {
    std::vector<std::string> names;
    std::error_code ec;
    const auto dir = app_.rt.files.resolve(platform::Base::Documents, folder);
    if (!dir) return names;
    // With the error code passed in, a folder that does not exist gives an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(*dir, ec)) {
      std::error_code kind;
      const std::string name = entry.path().filename().string();
      if (name.empty() || name == "." || name == ".." || name == ".DS_Store" || entry.is_directory(kind)) continue;
      names.push_back(name);
    }
    return names;
  };
  for (const std::string& name : entries(kFolder)) {
    const json journal = decoded(app_.lib.readText(std::string(kFolder) + "/" + name));
    const std::string id = textMember(journal, "transaction_id"), token = textMember(journal, "deal_token");
    if (id.empty() || token.empty()) {
      quarantine(kFolder, name);
      continue;
    }
    // The answer comes through a callback, so the file name is captured by value to outlive the
    // loop.
    restore(id, token, [this, name](const json& answer) {
      // Only a JSON true for deletable removes the journal; after anything else the file stays and
      // the next check asks again. With deletable true but consumed not, the journal goes without
      // a refill.
      if (!answer.is_object() || answer.value("deletable", json()) != true) return;
      app_.lib.deleteDocument(name, kFolder);
      if (answer.value("consumed", json()) != true) return;
      // The rose was spent: the player gets the full field it paid for.
      app_.charge_model.reload();
      app_.charge_model.fullCharge();
    });
  }
  for (const std::string& name : entries(kGrantFolder)) {
    const std::string type = textMember(decoded(app_.lib.readText(std::string(kGrantFolder) + "/" + name)), "type");
    if (type.empty()) {
      quarantine(kGrantFolder, name);
      continue;
    }
    // Sent directly rather than through grant, since the file already exists. Nobody waits for the
    // outcome here, so both callbacks are empty.
    sendGrant(type, {}, {});
  }
}

void transaction::quarantine(const std::string& folder, const std::string& name) {
  const auto from = app_.rt.files.resolve(platform::Base::Documents, folder + "/" + name);
  const auto to = app_.rt.files.resolve(platform::Base::Documents, std::string(kBadFolder) + "/" + name);
  if (!from || !to) return;
  std::error_code ec;
  // The rename needs its target folder to exist. Once moved, the file is out of the folders that
  // check lists; if the move fails, the error is only logged and the file is met again next time.
  fs::create_directories(to->parent_path(), ec);
  fs::rename(*from, *to, ec);
  dprint(app_.print, "transaction: an unreadable journal kept in " + std::string(kBadFolder) + ": " + name +
                         (ec ? " (" + ec.message() + ")" : ""));
}

void transaction::grant(const std::string& type, shop_model::Answer done, shop_model::GiveUp onGiveUp) {
  // Written before the request, so an exit in between leaves the grant for the next check. If
  // writing fails, the grant is still sent, only without that second chance.
  if (app_.lib.writeText(std::string(kGrantFolder) + "/" + type + ".json", json{{"type", type}}.dump()) != 0)
    dprint(app_.print, "transaction: the grant could not be journaled: " + type);
  sendGrant(type, std::move(done), std::move(onGiveUp));
}

void transaction::sendGrant(const std::string& type, shop_model::Answer done, shop_model::GiveUp onGiveUp) {
  app_.shop_model.share(
      type,
      [this, type, done = std::move(done)](const json& answer) {
        // Without an object in answer the file stays, so the same grant can be sent more than
        // once. The caller's callback runs in either case.
        if (answer.is_object()) app_.lib.deleteDocument(type + ".json", kGrantFolder);
        if (done) done(answer);
      },
      std::move(onGiveUp));
}

}  // namespace game
