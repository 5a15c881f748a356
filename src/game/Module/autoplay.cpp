#include "Module/autoplay.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <tuple>

#include "App.hpp"
#include "Controller/scenes.hpp"
#include "platform/Runtime.hpp"

namespace game {

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kDayMs = 24.0 * 60 * 60 * 1000;
// The video card pays once it has counted down its 5 s.
constexpr double kVideoMs = 5600;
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

// Reads the trace as it is written, counting the server calls ("http METHOD PATH STATUS") by
// path, and passes it on when the trace was asked for.
class Autoplay::CallCounter : public std::streambuf {
 public:
  CallCounter(std::map<std::string, long>& calls, bool forward) : calls_(calls), forward_(forward) {}
  bool forwards() const { return forward_; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n') {
      std::istringstream words(line_);
      std::string kind, method, path;
      if (words >> kind >> method >> path && kind == "http") ++calls_[path];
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
  std::map<std::string, long>& calls_;
  bool forward_;
  std::string line_;
};

Autoplay::Autoplay(App& app, platform::ScriptHost& host, std::uint64_t seed)
    : app_(app), host_(host), random_(seed), counter_(std::make_unique<CallCounter>(report_.calls, app.rt.trace.enabled())) {
  traceOut_ = std::make_unique<std::ostream>(counter_.get());
  app_.rt.trace.enable(*traceOut_);
  frames_ = app_.rt.addFrameListener([this](double) { ++report_.frames; });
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

bool Autoplay::tap(const std::string& value) {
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
  const std::pair<platform::ObjectPtr, platform::Bounds>* best = nullptr;
  std::pair<float, float> at;
  for (const auto& c : platform::reachableControls(app_.rt)) {
    if (c.first->value != value) continue;
    const float x = (c.second.xMin + c.second.xMax) / 2, y = (c.second.yMin + c.second.yMax) / 2;
    // The home's story button stands above the tab bar's story tab: the highest one is meant.
    // Of others the last found, which lies on top (the recovery popup's last candy moves most).
    if (first(x, y) == c.first && (!best || value != "story" || c.second.yMin < best->second.yMin)) {
      best = &c;
      at = {x, y};
    }
  }
  if (!best) return false;
  app_.rt.pointerDown(at.first, at.second);
  app_.rt.pointerUp(at.first, at.second);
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

Autoplay::Report Autoplay::run(std::optional<int> untilStage) {
  using Place = std::tuple<double, double, double, double, long, std::string>;
  const auto place = [&] {
    return Place{num("storyPhase"), num("shortStory"), num("tutorial"), num("strength") + num("ticket"), report_.lines,
                 app_.rt.scenes.currentName() + "|" + app_.rt.scenes.overlayName()};
  };
  Place last = place();
  double movedAt = 0;
  std::size_t day = 0;
  // The points as they stood before the lap's end starts the record afresh.
  Day latest{num("strength"), num("love_point")};
  while (!app_.rt.exitRequested()) {
    if (!lapClosed_) latest = {num("strength"), num("love_point")};
    act();
    report_.stage = std::max(report_.stage, static_cast<int>(num("storyPhase")));
    for (; elapsed_ >= static_cast<double>(day + 1) * kDayMs; ++day) report_.days.push_back(latest);
    if (lapClosed_ && app_.rt.scenes.currentName() == scenes::play) {
      report_.lapEnded = true;
      break;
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
  report_.days.push_back(lapClosed_ ? latest : Day{num("strength"), num("love_point")});
  report_.virtualMs = elapsed_;
  return report_;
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
      answer = static_cast<int>(random_.range(1, static_cast<long long>(buttons.size()) - 1));
      report_.ending = buttons[static_cast<std::size_t>(answer) - 1];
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
  std::vector<std::string> options;
  for (const auto& c : platform::reachableControls(app_.rt))
    if (c.first->value.starts_with("select") && std::find(options.begin(), options.end(), c.first->value) == options.end())
      options.push_back(c.first->value);
  if (!options.empty()) {
    std::sort(options.begin(), options.end());
    tap(options[static_cast<std::size_t>(random_.range(0, static_cast<long long>(options.size()) - 1))]);
  } else if (tap("ended")) {
    lapClosed_ = true;
  } else if (!tap("yes")) {
    if (tap("popup") || tap("next")) ++report_.lines;
  }
  wait(150);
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
  if (num("ticket") <= 0 && num("sub_ticket") > 0) {
    // Candies in reserve: the recovery popup moves them to the ready ones.
    tap("recover");
    return wait(800);
  }
  // With no candy at all the story button offers a video for one (the daily refill comes only
  // with a start of the game, so waiting would not bring one).
  tap(shows("mission") ? "mission" : "story");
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
  out << "autoplay virtual-days " << r.virtualMs / kDayMs << "\nautoplay stage " << r.stage << "\nautoplay lines " << r.lines
      << "\nautoplay frames " << r.frames << "\nautoplay ending " << (r.ending.empty() ? "none" : r.ending)
      << "\nautoplay lap-ended " << (r.lapEnded ? "yes" : "no") << '\n';
  for (const auto& [path, n] : r.calls) out << "autoplay calls " << path << ' ' << n << '\n';
  for (std::size_t i = 0; i < r.days.size(); ++i)
    out << "autoplay day " << i + 1 << " charm " << r.days[i].charm << " love_point " << r.days[i].love << '\n';
  for (const auto& u : r.unexpected) out << "autoplay unexpected " << u << '\n';
  if (!r.stuck.empty()) out << "autoplay stuck for a virtual hour: " << r.stuck << '\n';
  return out.str();
}

}  // namespace game
