#include "Module/autoplay.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <tuple>

#include "App.hpp"
#include "Controller/scenes.hpp"
#include "Controller/ticket.hpp"
#include "platform/Runtime.hpp"

namespace game {

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kHourMs = 60.0 * 60 * 1000;
constexpr double kDayMs = 24 * kHourMs;
// Out of candies, the share of times it puts the game away until tomorrow instead of a video.
constexpr double kSleepShare = 0.3;
// The video card pays once it has counted down; a little more, so the last second has passed.
constexpr double kVideoMs = ads::kVideoMs + 600;
// Icons collected in one tap-game visit before going home to see what the mission says.
constexpr int kVisitCollections = 60;

// The buttons of the game's questions and notices; an alert with any other is reported.
const std::set<std::string> kKnownButtons = {
    "OK",       "はい",     "いいえ",   "チャージ", "アイテムでクリア", "閉じる",   "HAPPY ENDへ", "SUPPER HAPPY ENDへ",
    "キャンセル", "シェアする", "地道にやります", "今はしない", "動画をみる", "みない",   "動画を見る",  "見ない",
    "見る",     "購入する", "ひまつぶし", "PLAY",     "Twitter",  "LINE",     "戻る"};

const char* const kLastNames[] = {"山田", "佐藤", "青葉", "月城"};
const char* const kFirstNames[] = {"花子", "みさき", "ひかり", "さくら"};

// A doll on the tap game's field carries its key: seven lower-case letters and digits.
bool iconKey(const std::string& value) {
  return value.size() == 7 &&
         std::all_of(value.begin(), value.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

}  // namespace

// Reads the trace as it is written, counting the server calls ("http METHOD PATH STATUS") of the
// lap under way by path, and passes it on when the trace was asked for.
class Autoplay::CallCounter : public std::streambuf {
 public:
  CallCounter(Autoplay& bot, bool forward) : bot_(bot), forward_(forward) {}
  bool forwards() const { return forward_; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n') {
      std::istringstream words(line_);
      std::string kind, method, path;
      if (words >> kind >> method >> path && kind == "http") ++bot_.lap_->calls[path];
      if (forward_) std::cout << line_ << '\n';
      line_.clear();
    } else {
      line_ += static_cast<char>(c);
    }
    return c;
  }
  int sync() override {
    if (forward_) std::cout.flush();
    return 0;
  }

 private:
  Autoplay& bot_;
  bool forward_;
  std::string line_;
};

Autoplay::Autoplay(App& app, platform::ScriptHost& host, std::uint64_t seed)
    : app_(app), host_(host), random_(seed), counter_(std::make_unique<CallCounter>(*this, app.rt.trace.enabled())) {
  beginLap();
  traceOut_ = std::make_unique<std::ostream>(counter_.get());
  app_.rt.trace.enable(*traceOut_);
  frames_ = app_.rt.addFrameListener([this](double) { ++lap_->frames; });
}

Autoplay::~Autoplay() {
  if (counter_->forwards()) app_.rt.trace.enable(std::cout);
  else app_.rt.trace.disable();
}

double Autoplay::num(const char* key) const { return app_.playerInfo.num(key); }

bool Autoplay::shows(const std::string& value) const {
  const auto found = platform::reachableControls(app_.rt);
  return std::any_of(found.begin(), found.end(), [&](const auto& c) { return c.first->value == value; });
}

std::vector<Autoplay::Control> Autoplay::tappable(const std::string& value) const {
  // Only a control that a touch at its middle would reach first counts: one covered by a card,
  // or left hit-testable under another, is not what a player could tap.
  const auto first = [&](float x, float y) -> platform::ObjectPtr {
    for (const auto& root : {app_.rt.native.layer(), app_.rt.display.stagePtr()}) {
      for (const auto& hit : platform::hitTest(root, {x, y}))
        if (hit->hasListeners()) return hit;
      if (app_.rt.native.capturesInput()) break;
    }
    return nullptr;
  };
  std::vector<Control> found;
  for (const auto& c : platform::reachableControls(app_.rt))
    if (c.first->value == value &&
        first((c.second.xMin + c.second.xMax) / 2, (c.second.yMin + c.second.yMax) / 2) == c.first)
      found.push_back(c);
  return found;
}

void Autoplay::touch(const Control& control) {
  const float x = (control.second.xMin + control.second.xMax) / 2, y = (control.second.yMin + control.second.yMax) / 2;
  app_.rt.pointerDown(x, y);
  app_.rt.pointerUp(x, y);
}

bool Autoplay::tap(const std::string& value, Pick pick) {
  const auto found = tappable(value);
  if (found.empty()) return false;
  const auto higher = [](const Control& a, const Control& b) { return a.second.yMin < b.second.yMin; };
  // Of several, the last found lies on top (the recovery popup's last candy moves most).
  if (pick == Pick::Top) touch(found.back());
  else if (pick == Pick::Highest) touch(*std::min_element(found.begin(), found.end(), higher));
  else touch(*std::max_element(found.begin(), found.end(), higher));
  return true;
}

bool Autoplay::tapAny(const std::string& value) {
  const auto found = tappable(value);
  if (found.empty()) return false;
  touch(found[static_cast<std::size_t>(random_.range(0, static_cast<long long>(found.size()) - 1))]);
  return true;
}

void Autoplay::wait(double ms) {
  host_.advance(ms);
  elapsed_ += ms;
}

std::string Autoplay::onScreen() const {
  std::string out = "scene " + app_.rt.scenes.currentName();
  if (!app_.rt.scenes.overlayName().empty()) out += " over which " + app_.rt.scenes.overlayName();
  if (app_.rt.native.alertOpen()) out += ", alert \"" + app_.rt.native.topAlertTitle() + "\"";
  std::set<std::string> values;
  for (const auto& c : platform::reachableControls(app_.rt))
    if (!c.first->value.empty()) values.insert(c.first->value);
  out += ", controls:";
  for (const auto& v : values) out += " " + v;
  return out;
}

Autoplay::Report Autoplay::run(std::optional<int> untilStage, int laps) {
  using Place = std::tuple<double, double, double, double, long, std::string>;
  const auto place = [&] {
    return Place{num("storyPhase"), num("shortStory"), num("tutorial"), num("strength") + num("ticket"), lap_->lines,
                 app_.rt.scenes.currentName() + "|" + app_.rt.scenes.overlayName()};
  };
  Place last = place();
  double movedAt = 0;
  // The points as they stood before the lap's end starts the record afresh.
  Day latest{num("strength"), num("love_point")};
  while (!app_.rt.exitRequested()) {
    if (!lapClosed_) latest = {num("strength"), num("love_point")};
    act();
    report_.stage = std::max(report_.stage, static_cast<int>(num("storyPhase")));
    while (elapsed_ - lapBegan_ >= static_cast<double>(lap_->days.size() + 1) * kDayMs) lap_->days.push_back(latest);
    if (lapClosed_ && app_.rt.scenes.currentName() == scenes::play) {
      lap_->ended = true;
      closeLap(latest);
      if (static_cast<int>(report_.laps.size()) >= laps) return report_;
      beginLap();
    }
    if (untilStage && num("storyPhase") >= *untilStage) break;
    const Place now = place();
    if (now != last) {
      last = now;
      movedAt = elapsed_;
    } else if (elapsed_ - movedAt > kStuckMs) {
      report_.stuck = onScreen();
      const auto shot = app_.rt.settings().temporary / "autoplay-stuck.png";
      if (host_.screenshot(shot)) report_.stuck += " (screen in " + shot.string() + ")";
      break;
    }
  }
  closeLap({num("strength"), num("love_point")});
  return report_;
}

void Autoplay::beginLap() {
  report_.laps.emplace_back();
  lap_ = &report_.laps.back();
  lapBegan_ = elapsed_;
  realBegan_ = std::chrono::steady_clock::now();
  lapClosed_ = false;
  needCharm_ = 0;
  // Once a lap a short story of a finished stage is read again, early on (from stage 2, 3 or 4).
  rereadStage_ = static_cast<int>(random_.range(2, 4));
  rereadAsked_ = rereadDone_ = false;
}

void Autoplay::closeLap(const Day& last) {
  lap_->days.push_back(last);
  lap_->virtualMs = elapsed_ - lapBegan_;
  lap_->realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realBegan_).count();
}

void Autoplay::act() {
  if (app_.rt.native.alertOpen()) return answerAlert();
  // The video card: closed once it has paid.
  if (shows("video-close")) {
    if (videoSince_ < 0) videoSince_ = elapsed_;
    if (elapsed_ - videoSince_ >= kVideoMs) {
      tap("video-close");
      videoSince_ = -1;
    }
    return wait(500);
  }
  const std::string& scene = app_.rt.scenes.currentName();
  const std::string& overlay = app_.rt.scenes.overlayName();
  if (overlay == scenes::album_list) return albumList();
  if (!overlay.empty()) {
    // The bot opens no card or shop of its own; one that shows is closed again.
    note("overlay " + overlay);
    if (!tap("back") && !tap("close")) tap("home");
    return wait(600);
  }
  if (scene == scenes::screen) return read();
  if (scene == scenes::play) return home();
  if (scene == scenes::charge) return tapGame();
  if (scene == scenes::bonus) return roulette();
  if (scene == scenes::album) return album();
  if (scene != scenes::start && !scene.empty()) {
    note("scene " + scene);
    tap("home");
  }
  wait(500);
}

void Autoplay::answerAlert() {
  const std::string title = app_.rt.native.topAlertTitle();
  const auto buttons = app_.rt.native.topAlertButtons();
  const auto has = [&](const std::string& b) { return std::find(buttons.begin(), buttons.end(), b) != buttons.end(); };
  const auto index = [&](const std::string& b) {
    return static_cast<int>(std::find(buttons.begin(), buttons.end(), b) - buttons.begin()) + 1;
  };
  int answer = 1;
  if (title == "☆恋の分かれ道☆") {
    if (buttons.size() == 1) {
      // Short of charm points: the tap game first.
      needCharm_ = app_.config.max_charm;
    } else {
      // The ending not reached yet: the SUPER HAPPY END first, since once either is chosen a
      // later lap reads the HAPPY END's stage straight through.
      answer = index(num("super_happy_end") == 0 && has("SUPPER HAPPY ENDへ") ? "SUPPER HAPPY ENDへ" : "HAPPY ENDへ");
    }
  } else if (has("シェアする") || has("Twitter")) {
    // A share hands over to a browser the bot has not got: declined.
    answer = static_cast<int>(buttons.size());
  } else if (has("購入する")) {
    answer = index("キャンセル");
  } else if (has("ひまつぶし")) {
    answer = app_.user_model.num("item", 0) > 0 ? 1 : static_cast<int>(buttons.size());
  }
  const bool known = std::all_of(buttons.begin(), buttons.end(), [&](const std::string& b) {
    return kKnownButtons.count(b) || b == "チャージ回復の" + app_.config.charge_potion_name + "使用";
  });
  if (title == "通信エラー" || buttons.empty() || !known) {
    std::string what = "alert \"" + title + "\"";
    if (!known)
      for (const auto& b : buttons) what += " [" + b + "]";
    note(what);
  }
  // Every other question is accepted with its first button: the videos, the consumptions, the
  // mission's tap game, the roulette, the notices' "OK".
  if (!buttons.empty()) app_.rt.native.answerAlert(answer);
  wait(600);
}

void Autoplay::read() {
  auto fields = app_.rt.native.shownTextFields();
  if (!fields.empty() && shows("save")) {
    for (const auto& field : fields) {
      const char* const* names = field->value == "last" ? kLastNames : kFirstNames;
      platform::typeLikeAPlayer(app_.rt, *field, names[random_.range(0, 3)]);
    }
    tap("save");
    return wait(600);
  }
  // The choice layer's options, each with the grade its branch carries (0 when it has none).
  std::vector<std::pair<std::string, int>> options;
  for (const auto& c : platform::reachableControls(app_.rt)) {
    const std::string& value = c.first->value;
    if (!value.starts_with("select") ||
        std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == value; }))
      continue;
    const json& branch = c.first->params.is_object() ? c.first->params.value("additional_data", json()) : json();
    const json grade = branch.is_object() ? branch.value("response", json()) : json();
    options.emplace_back(value, grade.is_number() ? grade.get<int>() : 0);
  }
  const double stage = num("storyPhase");
  if (!options.empty()) {
    tap(choose(options));
  } else if (tap("ended")) {
    lapClosed_ = true;
    lap_->ending = stage == 15 ? kSuperHappyEnd : kHappyEnd;
  } else if (!tap("yes")) {
    if (tap("popup") || tap("next")) ++lap_->lines;
  }
  wait(150);
}

std::string Autoplay::choose(std::vector<std::pair<std::string, int>> options) {
  std::sort(options.begin(), options.end());
  const bool best = num("super_happy_end") == 0 && random_.uniform() < kBestAnswerShare;
  if (!best) return options[static_cast<std::size_t>(random_.range(0, static_cast<long long>(options.size()) - 1))].first;
  // A branch without a grade draws one of the three: counted as the middle one.
  const auto grade = [](const std::pair<std::string, int>& o) { return o.second >= 1 && o.second <= 3 ? o.second : 2; };
  return std::min_element(options.begin(), options.end(), [&](const auto& a, const auto& b) { return grade(a) < grade(b); })
      ->first;
}

void Autoplay::sleepUntilTomorrow() {
  const int today = localDateNumber(app_.rt.now());
  app_.rt.suspend();
  while (localDateNumber(app_.rt.now()) == today && !app_.rt.exitRequested()) wait(kHourMs);
  app_.rt.resume();
  ++lap_->refills;
  wait(1000);
}

void Autoplay::album() {
  if (rereadAsked_ && app_.rt.scenes.previousName() == scenes::screen) {
    rereadAsked_ = false;
    rereadDone_ = true;
    ++lap_->rereads;
  }
  // A finished stage's chapter opens its short-story list; after the re-reading, home.
  if (rereadDone_ || rereadAsked_ || !tapAny("unlock")) {
    if (!rereadDone_ && !rereadAsked_) {
      note("album without a chapter to open");
      rereadDone_ = true;
    }
    tap("home");
  }
  wait(800);
}

void Autoplay::albumList() {
  // One short story asked for (its question and the video follow as alerts and the card); the
  // list closes itself for the reading.
  if (rereadAsked_) return wait(500);
  if (!rereadDone_ && tapAny("unlock")) {
    rereadAsked_ = true;
  } else {
    if (!rereadDone_) note("short-story list without a story to read again");
    rereadDone_ = true;
    tap("back");
  }
  wait(800);
}

void Autoplay::home() {
  collected_ = 0;
  rouletteTried_ = false;
  // The recovery popup over the home (its candies carry the home button's value), unless the
  // hero's reaction covers it.
  const auto found = platform::reachableControls(app_.rt);
  if (std::count_if(found.begin(), found.end(), [](const auto& c) { return c.first->value == "recover"; }) > 1 &&
      tap("recover"))
    return wait(600);
  // The hero's reaction lies over everything, then the guidance's pages and pointer steps.
  for (const char* step : {"close", "tutorial1", "tutorial2", "tutorial3", "tutorial4", "tutorial-explain1",
                           "tutorial-explain2", "tutorial-explain3"})
    if (tap(step)) return wait(400);
  if (num("tutorial") < 8) return wait(500);
  if (needCharm_ > num("strength")) {
    tap("charge");
    return wait(1500);
  }
  if (shows("mission") && app_.mission_model.make()->get_diff() > 0) {
    tap("mission");
    return wait(600);
  }
  if (!rereadDone_ && !rereadAsked_ && num("storyPhase") >= rereadStage_ && !shows("mission")) {
    tap("story", Pick::Lowest);
    return wait(800);
  }
  if (num("ticket") <= 0 && num("sub_ticket") > 0) {
    // Candies in reserve: the recovery popup moves them to the ready ones.
    tap("recover");
    return wait(800);
  }
  // With no candy at all: the game put away until tomorrow's refill, or the story button's video
  // offer for one.
  if (num("ticket") <= 0 && !shows("mission") && random_.uniform() < kSleepShare) return sleepUntilTomorrow();
  if (!tap("mission")) tap("story", Pick::Highest);
  wait(800);
}

void Autoplay::tapGame() {
  const double want = needCharm_ > 0 ? needCharm_ : num("strength") + std::max(0.0, app_.mission_model.make()->get_diff());
  if (num("strength") >= want || collected_ >= kVisitCollections) {
    tap("home");
    return wait(800);
  }
  spun_ = false;
  if (!rouletteTried_ && shows("roulette") && random_.uniform() < 0.2) {
    rouletteTried_ = true;
    tap("roulette");
    return wait(800);
  }
  std::vector<std::string> icons;
  for (const auto& c : platform::reachableControls(app_.rt))
    if (iconKey(c.first->value)) icons.push_back(c.first->value);
  if (icons.empty()) {
    // An empty field: a video fills it, else the stock recovers with time.
    if (!tap("video")) wait(5000);
    return wait(800);
  }
  tap(icons[static_cast<std::size_t>(random_.range(0, static_cast<long long>(icons.size()) - 1))]);
  ++collected_;
  wait(300);
}

void Autoplay::roulette() {
  // One spin a visit: stopped once it turns, then back to the tap game.
  if (tap("stop")) return wait(1500);
  if (!spun_ && tap("play")) spun_ = true;
  else tap("back");
  wait(1500);
}

std::string Autoplay::summary(const Report& r) {
  std::ostringstream out;
  const long ended = std::count_if(r.laps.begin(), r.laps.end(), [](const Lap& l) { return l.ended; });
  out << "autoplay stage " << r.stage << "\nautoplay laps-ended " << ended << '\n';
  for (std::size_t n = 0; n < r.laps.size(); ++n) {
    const Lap& l = r.laps[n];
    const std::string lap = "autoplay lap " + std::to_string(n + 1) + ' ';
    const double real = std::max(l.realMs, 1.0) / 1000;
    out << lap << "ending " << (l.ending.empty() ? "none" : l.ending) << '\n'
        << lap << "virtual-days " << l.virtualMs / kDayMs << '\n'
        << lap << "lines " << l.lines << '\n'
        << lap << "frames " << l.frames << '\n'
        << lap << "rereads " << l.rereads << '\n'
        << lap << "refills-waited " << l.refills << '\n'
        << lap << "real-s " << real << '\n'
        << lap << "virtual-s/real-s " << l.virtualMs / 1000 / real << '\n'
        << lap << "played-s/real-s " << static_cast<double>(l.frames) * kFrameMs / 1000 / real << '\n'
        << lap << "lines/real-s " << static_cast<double>(l.lines) / real << '\n';
    for (const auto& [path, count] : l.calls) out << lap << "calls " << path << ' ' << count << '\n';
    for (std::size_t i = 0; i < l.days.size(); ++i)
      out << lap << "day " << i + 1 << " charm " << l.days[i].charm << " love_point " << l.days[i].love << '\n';
  }
  for (const auto& u : r.unexpected) out << "autoplay unexpected " << u << '\n';
  if (!r.stuck.empty()) out << "autoplay stuck for a virtual hour: " << r.stuck << '\n';
  return out.str();
}

}  // namespace game
