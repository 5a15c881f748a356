#pragma once
// The rewarded video in the system browser. `start` keeps a fresh session in "session_id.txt"
// and opens the video page for it; the page's return link comes back into the game as a link
// carrying "solt=" and "hash=". It pays when SHA-256(session + solt) is the hash and the game
// server confirms that it minted the solt and that the session was not paid before: the ad
// dispatcher then reports "reward" (and the session is spent), otherwise "failed", with
// `type` "webviewAds" either way.
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Connection.hpp"

namespace game {

struct App;

class browser_video {
 public:
  static constexpr const char* kSessionFile = "session_id.txt";
  static constexpr std::size_t kSessionLength = 7;
  // How often a return that came before the game was up looks again.
  static constexpr double kWaitMs = 100;

  explicit browser_video(App& app);

  // Opens `url` + "?session=" + a fresh session in the browser; an earlier session is void.
  void start(const std::string& url);

  // What a return link carries: its "solt" and "hash" (and the "session" it names, which the
  // check does not use). Nothing for a link that is no return link: a query that is not
  // key=value pairs of letters and digits, a key other than these three or one given twice, or
  // no solt or hash.
  struct Return {
    std::string session, solt, hash;
  };
  static std::optional<Return> parseReturn(std::string_view link);
  // Whether the return proves the session: the lower-case hex SHA-256 of session + solt.
  static bool proves(const Return& r, const std::string& session);
  // A session: kSessionLength lower-case letters and digits from the system's generator.
  static std::string newSession();

 private:
  void arrived(const std::string& link);
  // Returns are checked once the account is known and neither the start scene nor the story
  // reader shows (a returning player passes through the reader on the way home, and neither
  // grants a reward), so that a scene listens for the outcome and the call names the player.
  bool gameUp() const;
  void checkWaiting();
  void check(const Return& r);
  void report(bool paid);

  App& app_;
  platform::Connection links_;
  platform::Connection wait_;
  std::deque<Return> waiting_;
};

}  // namespace game
