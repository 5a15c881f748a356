/*
 * Runs a rewarded video as a round trip through the browser. Starting one stores a fresh session
 * on disk and opens the page; the link listener parses what comes back and queues it, and the
 * queue is drained once the game is up. Each return is first proved locally against the stored
 * session and then sent to the server, and the outcome leaves as an ad event. The session file
 * ties the steps together: a start overwrites it, the check reads it and a paid answer deletes it.
 */
#include "Plugin/browser_video.hpp"

#include "App.hpp"
#include "platform/Crypto.hpp"

namespace game {

namespace {

bool lettersAndDigits(std::string_view s) {
  return !s.empty() &&
         s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string_view::npos;
}

}  // namespace

browser_video::browser_video(App& app) : app_(app) {
  links_ = app.rt.addLinkListener([this](const std::string& link) { arrived(link); });
}

std::string browser_video::newSession() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The minus one drops the terminating zero, leaving 36 characters. The limit is then 256 / 36 *
  // 36 = 252, so bytes 252 to 255 are the ones rejected.
  constexpr unsigned kCount = sizeof kAlphabet - 1;
  // Bytes past the last whole run of the alphabet are drawn again, so every character is as likely.
  constexpr unsigned kLimit = 256 / kCount * kCount;
  std::string session;
  while (session.size() < kSessionLength)
    for (const char c : platform::crypto::randomBytes(16)) {
      const auto b = static_cast<unsigned char>(c);
      if (b < kLimit && session.size() < kSessionLength) session += kAlphabet[b % kCount];
    }
  return session;
}

void browser_video::start(const std::string& url) {
  const std::string session = newSession();
  // The session has to be on disk before the browser opens, because a return is checked against
  // the file and not against memory. If it cannot be stored, no page opens and the video counts as
  // failed.
  if (app_.lib.writeText(kSessionFile, session, platform::Base::Documents, true) != 0) {
    report(false);
    return;
  }
  app_.rt.openURL(url + "?session=" + session);
}

std::optional<browser_video::Return> browser_video::parseReturn(std::string_view link) {
  const auto mark = link.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = link.substr(mark + 1);
  Return r;
  bool seen[3] = {false, false, false};
  while (true) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    // A trailing "&" leaves an empty last pair, which has no "=" and so rejects the whole link.
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = pair.substr(0, eq), value = pair.substr(eq + 1);
    if (!lettersAndDigits(value)) return std::nullopt;
    const int slot = key == "session" ? 0 : key == "solt" ? 1 : key == "hash" ? 2 : -1;
    if (slot < 0 || seen[slot]) return std::nullopt;
    seen[slot] = true;
    (slot == 0 ? r.session : slot == 1 ? r.solt : r.hash) = std::string(value);
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  if (!seen[1] || !seen[2]) return std::nullopt;
  return r;
}

bool browser_video::proves(const Return& r, const std::string& session) {
  // Without the test for empty, the hash of the solt alone would pass whenever no session is
  // stored.
  return !session.empty() && platform::crypto::sha256Hex(session + r.solt) == r.hash;
}

void browser_video::arrived(const std::string& link) {
  const auto r = parseReturn(link);
  if (!r) return;
  waiting_.push_back(*r);
  checkWaiting();
}

bool browser_video::gameUp() const {
  const std::string& scene = app_.rt.scenes.currentName();
  return app_.user_model.userInfoData.contains("id") && scene != scenes::start && scene != scenes::screen;
}

void browser_video::checkWaiting() {
  if (!gameUp()) {
    // One timer serves all the queued returns, however many arrive before the game is up.
    if (!wait_.connected())
      wait_ = app_.rt.timers.performWithDelay(kWaitMs, [this](const platform::Timers::Fired&) {
        // Disconnected first, so that the guard in checkWaiting can start the next timer if the
        // game is still not up.
        wait_.disconnect();
        checkWaiting();
      });
    return;
  }
  while (!waiting_.empty()) {
    // Copied and taken off the queue before the check, so a return is no longer waiting when its
    // outcome is dispatched.
    const Return r = waiting_.front();
    waiting_.pop_front();
    check(r);
  }
}

void browser_video::check(const Return& r) {
  const std::string session = app_.lib.readText(kSessionFile).value_or("");
  if (!proves(r, session)) return report(false);
  const json& user = app_.user_model.userInfoData;
  const json fields = {{"uid", user.value("id", json())}, {"token", user.value("token", json())},
                       {"session", session},              {"solt", r.solt},
                       {"hash", r.hash}};
  app_.fnetwork.request(
      app_.config.urlBase + "video/verify.php", "POST",
      [this, session](const Event& e) {
        const json answer = decodeOutside(e.text("response"));
        // An answer that is no object, or has another result, counts as unpaid and leaves the
        // session file in place.
        const bool paid = answer.is_object() && answer.value("result", json()) == "success";
        // Only the session paid for is spent; a newer video started meanwhile keeps its own.
        if (paid && app_.lib.readText(kSessionFile).value_or("") == session) app_.lib.deleteDocument(kSessionFile);
        report(paid);
      },
      fields, [this] { report(false); });
}

void browser_video::report(bool paid) {
  app_.rt.trace.line(std::string("browser-video ") + (paid ? ads::kRewardEvent : ads::kFailedEvent));
  app_.ads.dispatchEvent({paid ? ads::kRewardEvent : ads::kFailedEvent, {{"type", "webviewAds"}}});
}

}  // namespace game
