/*
 * Builds a post's text and link, opens it in the browser and judges by the length of the player's
 * absence whether it was posted. The public calls fill current_ from the option and its template,
 * a send method opens the page, and handOver copies current_ into handOff_ and starts listening to
 * system events. Leaving stamps a time; coming back either settles the hand-off and notifies, or
 * starts a short grace timer. The listener dereferences handOff_ without a test, so the two must
 * be set up and ended together.
 */
#include "Plugin/share.hpp"

#include "App.hpp"
#include "Controller/ticket.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

constexpr std::int64_t kAwayMs = 10000;  // a return after more than this counts as posted
constexpr double kGraceMs = 2000;        // after a quicker return, the time to go back to the post

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a value that contains the placeholder itself,
  // such as a name of "@name", does not loop forever.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

share::share(App& app) : app_(app) {}

share::Option share::option(const std::string& type) const {
  Option o;
  o.type = type;
  o.message = app_.config.default_message;
  o.url = app_.config.urlBase + "sc.php";
  return o;
}

share::Option share::prepared(Option option) {
  const json& templates = app_.share_data;
  const json entry = templates.is_object() && templates.contains(option.type) ? templates[option.type] : json();
  if (entry.is_object()) {
    const json comment = entry.value("comment", json());
    if (comment.is_string()) {
      option.message = comment.get<std::string>();
    } else if (comment.is_array() && !comment.empty()) {
      // Positions count from 1: the entry at `stage`, then a random one when the template asks.
      if (const auto stage = toNumber(option.stage)) {
        const auto at = static_cast<long long>(stage->get<double>());
        // With three comments, stage 2 reads index 1, while stage 0 or 4 leaves the message the
        // option came with.
        if (at >= 1 && at <= static_cast<long long>(comment.size()) && comment[at - 1].is_string())
          option.message = comment[at - 1].get<std::string>();
      }
      if (entry.value("random", false)) {
        const json& pick = comment[app_.rt.random.range(0, static_cast<long long>(comment.size()) - 1)];
        if (pick.is_string()) option.message = pick.get<std::string>();
      }
    }
    if (entry.contains("url") && entry["url"].is_string()) option.url = entry["url"].get<std::string>();
  }
  // The replacements run one after another on the same text, so a name containing "@rarity" has
  // that part filled in by the next line.
  replaceAll(option.message, "@name", option.name);
  replaceAll(option.message, "@rarity", option.rarity);
  replaceAll(option.message, "@action", option.action);
  replaceAll(option.message, "@response", option.response);
  return option;
}

void share::twitter(Option option) {
  current_ = prepared(std::move(option));
  sendTwitter();
}

void share::line(Option option) {
  current_ = prepared(std::move(option));
  sendLine();
}

void share::post(Option option) {
  current_ = prepared(std::move(option));
  // Buttons count from 1 in the order of the labels. Any answer other than 1 or 2 drops out
  // without starting a hand-off.
  app_.rt.native.showAlert("SNSシェア", "シェアするSNSを選んで下さい", {"Twitter", "LINE", "戻る"}, [this](int button) {
    if (button == 1) sendTwitter();
    else if (button == 2) sendLine();
  });
}

void share::sendTwitter() {
  // The suffix goes into current_ itself, so the copy the hand-off keeps has the link as it was
  // sent. The link must not have a query of its own.
  current_.url += "?s=" + app_.randomString(3, "%l%d");
  current_.service = "twitter";
  app_.rt.openURL("https://twitter.com/intent/tweet?text=" + url_encode(current_.message) + "&url=" + url_encode(current_.url));
  app_.analytics.logEvent("share", {{"type", "twitter"}, {"page", current_.type}});
  handOver(false);
}

void share::sendLine() {
  // The desktop has no LINE link handler of its own: the server's page passes the text on.
  const std::string text = current_.message + current_.url;
  app_.analytics.logEvent("share", {{"type", "line"}, {"page", current_.type}});
  app_.rt.openURL(app_.config.urlBase + "line.php?line_message=" + url_encode(text));
  handOver(true);
}

void share::handOver(bool line) {
  handOff_ = HandOff{current_, line, std::nullopt};
  // A grace timer left over from an earlier hand-off would otherwise settle this new one.
  grace_.disconnect();
  // Away is the app in the background or, on the desktop, the browser in front of the window.
  watch_ = app_.rt.addSystemListener([this](platform::SystemEvent e) {
    using platform::SystemEvent;
    if (e == SystemEvent::Suspend || e == SystemEvent::FocusLost) {
      // Leaving again within the grace time stops the timer, which keeps the hand-off alive for
      // another attempt.
      grace_.disconnect();
      // Suspend and FocusLost can both come for one departure; the first stamp stands.
      if (!handOff_->awaySince) handOff_->awaySince = app_.rt.wallMillis();
    } else if ((e == SystemEvent::Resume || e == SystemEvent::FocusGained) && handOff_->awaySince) {
      returned();
    } else if (e == SystemEvent::Exit) {
      settle();
    }
  });
}

void share::returned() {
  const std::int64_t away = app_.rt.wallMillis() - *handOff_->awaySince;
  // Cleared so that a second return event for the same absence is ignored and the next departure
  // is timed from zero. Absences do not add up: two of 6 s each do not count as posted.
  handOff_->awaySince.reset();
  // Exactly 10000 ms is still too short; 10001 ms counts.
  if (away <= kAwayMs) {
    // Not posted; the player may still go straight back to it.
    grace_ = app_.rt.timers.performWithDelay(kGraceMs, [this](const platform::Timers::Fired&) { settle(); });
    return;
  }
  // Moved out because settle destroys the hand-off. Settling comes before the callbacks, so a
  // listener that starts another share does not have it ended here.
  const HandOff posted = std::move(*handOff_);
  settle();
  if (posted.line) lineEvents.dispatchEvent({kLinePostFinishEvent});
  if (posted.option.listener)
    posted.option.listener({{"name", "popup"}, {"type", "social"}, {"action", "sent"}, {"limitReached", "nil"}});
}

void share::settle() {
  handOff_.reset();
  watch_.disconnect();
  grace_.disconnect();
}

int share::check() {
  const int today = localDateNumber(app_.rt.now());
  // A stored date equal to or later than today gives -1. The date is not advanced here, so until
  // it changes elsewhere a repeated check on the same day gives 0 again.
  if (today <= app_.playerInfo.num("share_date")) return -1;
  app_.playerInfo.set("is_share", 1);
  return 0;
}

}  // namespace game
