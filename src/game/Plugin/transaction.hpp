#pragma once
// The device's side of a rose deal: each consumption gets a transaction id of the device's own
// making and a journal file, "deal/" + deal token + ".json", kept until the server has settled
// it, so that a consumption cut off by a lost answer or a closed app is settled at the next
// start. Roses announced to the player before the server has granted them are journaled the
// same way ("deal/grant/" + type + ".json") and sent again until the server answers.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Model/shop_model.hpp"

namespace game {

struct App;

class transaction {
 public:
  static constexpr const char* kFolder = "deal";
  // Journal files that could not be read or decoded are kept here, never deleted unseen.
  static constexpr const char* kBadFolder = "deal/bad";
  static constexpr const char* kGrantFolder = "deal/grant";

  explicit transaction(App& app) : app_(app) {}

  // The text a transaction id digests: the seconds, the count padded with zeros to 9 digits,
  // the user id and the draw, with nothing between them.
  static std::string idText(std::int64_t seconds, long long count, const std::string& uid, long long draw);
  // The SHA-256 of `idText` as 64 lower-case hex characters; "-1" without a user id.
  static std::string makeId(std::int64_t seconds, const json& count, const json& uid, long long draw);
  // A transaction id for the consume count now, with a bookkeeping draw from 0 to 1 000 000.
  std::string new_(const json& count);

  // Only a token of letters and digits is ever used as a file name.
  static bool isDealToken(std::string_view token);
  // Writes the journal of the deal; 0, or -1 when it exists already (it is kept), when the
  // token cannot be a file name or when the write fails.
  int save(const std::string& transactionId, const std::string& dealToken);
  // The transaction id journaled for the deal, when there is one.
  std::optional<std::string> journaled(const std::string& dealToken);
  void destroy(const std::string& dealToken);

  // Settles every journal left over and sends every pending grant again; makes the folder when
  // it is missing. A deal the server declares deletable goes; one it reports consumed has its
  // refill granted: the tap game's field is full at the next entry.
  void check();
  // Asks the server about one pending consumption; `done` hears the decoded answer (null when it
  // is not JSON).
  void restore(const std::string& transactionId, const std::string& dealToken, std::function<void(const json&)> done);

  // A rose granted by the incentive `type` and already announced: journaled, then asked for;
  // any answer from the server ends the journal. The server pays one (account, type) once.
  void grant(const std::string& type, shop_model::Answer done, shop_model::GiveUp onGiveUp = {});

 private:
  void sendGrant(const std::string& type, shop_model::Answer done, shop_model::GiveUp onGiveUp);
  // Moves an entry of `folder` that cannot be read as a journal into the bad folder.
  void quarantine(const std::string& folder, const std::string& name);
  App& app_;
};

}  // namespace game
