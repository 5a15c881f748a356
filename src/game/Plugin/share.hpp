#pragma once
// Posting a message with a link to Twitter or LINE. Scenes describe a post with an option;
// the server's templates (from the ad settings) may replace its message and link per share
// type. On the desktop a Twitter post opens the web composer in the browser and a LINE post goes
// through the server's LINE page. Either is a hand-off: it counts as posted when the player comes
// back to the game after more than 10 s away, and then only the option that started it hears so.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"

namespace game {

struct App;

class share : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kLinePostFinishEvent = "line-post-finish";

  struct Option {
    std::string type;  // "still", "charge", "recover", "login" or "clear"
    std::string service = "twitter";
    std::string message;
    json stage;  // picks the template comment for that stage, when set
    std::string name, rarity, action, response;
    std::string url;
    std::function<void(const json& event)> listener;
  };

  explicit share(App& app);
  // An option of the type with the game's default message and the server's landing page.
  Option option(const std::string& type) const;
  void twitter(Option option);
  void line(Option option);
  // Asks which service to use, then posts there.
  void post(Option option);
  // The day check at start: a share reward is available again on a new day. 0 when it is, -1 not.
  int check();

  // Reports "line-post-finish" when a LINE hand-off counts as posted.
  EventObject lineEvents;
  // The message and link a template and the placeholders make of an option.
  Option prepared(Option option);

 private:
  // A post handed to the browser or to LINE, waiting for the player's return.
  struct HandOff {
    Option option;
    bool line = false;
    std::optional<std::int64_t> awaySince;  // wall clock, ms
  };
  void sendTwitter();
  void sendLine();
  // Starts a hand-off of the current option; one that was still waiting is dropped unpaid.
  void handOver(bool line);
  // The player came back: posted after more than 10 s away; otherwise the hand-off waits 2 s more
  // for the player to go back to the post, and then goes.
  void returned();
  // Ends the hand-off with its watch.
  void settle();
  App& app_;
  Option current_;
  std::optional<HandOff> handOff_;
  platform::Connection watch_;  // the app's suspend, resume and focus while a hand-off waits
  platform::Connection grace_;
};

}  // namespace game
