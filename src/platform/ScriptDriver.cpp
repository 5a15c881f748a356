/*
 * Plays the game without a person, in two ways that both feed input to the Runtime and let time
 * pass through a host. The script driver first loads a text into a tree of commands, checking
 * names, argument counts and many values, and then runs the tree until a command fails or the game
 * asks to exit. The monkey instead draws random actions, counts the scenes and alerts it meets,
 * and stops at the first exception or failed check, keeping its latest actions for the report.
 * Both type text through the same helper.
 */
#include "ScriptDriver.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "Runtime.hpp"
#include "Utf8.hpp"

namespace platform {

namespace {
// Splits at white space into at most `maxWords` parts, the last one keeping its inner spaces. With
// 3, the line "type name Anna Lee" gives "type", "name" and "Anna Lee".
std::vector<std::string> words(const std::string& line, std::size_t maxWords) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    if (out.size() + 1 == maxWords) {
      std::string rest = line.substr(i);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
      out.push_back(rest);
      break;
    }
    std::size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

struct Arity {
  const char* op;
  std::size_t args;  // the last argument takes the rest of the line
};
// load() looks the first word up here and exec() carries it out, so a new command needs an entry
// here and a branch there. The forms ending in "?" let the script go on when there is nothing to
// act on.
constexpr Arity kCommands[] = {
    {"wait", 1},         {"tap", 2},          {"drag", 4},         {"tapvalue", 1},  {"tapvalue?", 1}, {"alert", 1},
    {"alert?", 1},       {"type", 2},         {"suspend", 0},      {"resume", 0},    {"shot", 1},
    {"expect-scene", 1}, {"expect-alert", 1}, {"repeat", 1},       {"end", 0},       {"until-scene", 1},
    {"until-file", 1},   {"kill", 0},         {"key", 1},          {"wheel", 1},     {"webview-navigate", 2},
    {"push", 1},         {"open-link", 1},    {"follow-link", 0},
};

// A push message as the script writes it: {"text": TEXT, "additional": {…}}, "additional" optional.
std::optional<PushMessage> pushMessage(const std::string& text) {
  // With exceptions off, malformed text parses to a discarded value, which is not an object and so
  // fails the next test.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("text") || !j["text"].is_string()) return std::nullopt;
  if (j.contains("additional") && !j["additional"].is_object()) return std::nullopt;
  return PushMessage{j["text"].get<std::string>(), j.value("additional", nlohmann::json())};
}

// How long follow-link waits for the page.
constexpr double kPageWaitMs = 10000;

// At 1000/60 ms a frame, a drag lasts about 167 ms.
constexpr int kDragFrames = 10;
// Whether a file matching `pattern` (a path under `base` whose last part may hold one "*") is there.
bool fileThere(const std::filesystem::path& base, const std::string& pattern) {
  namespace fs = std::filesystem;
  const fs::path wanted(pattern);
  const std::string name = wanted.filename().string();
  const auto star = name.find('*');
  std::error_code ec;
  if (star == std::string::npos) return fs::is_regular_file(base / wanted, ec);
  const std::string head = name.substr(0, star), tail = name.substr(star + 1);
  // A folder that cannot be opened sets `ec` and leaves nothing to loop over, so the answer is
  // false.
  for (const auto& entry : fs::directory_iterator(base / wanted.parent_path(), ec)) {
    const std::string found = entry.path().filename().string();
    // For "save*.json" the head is "save" and the tail ".json". The length test keeps the two from
    // overlapping: "a*a" must not match a file named "a".
    if (entry.is_regular_file(ec) && found.size() >= head.size() + tail.size() && found.starts_with(head) &&
        found.ends_with(tail))
      return true;
  }
  return false;
}

// The whole string has to be a number: "12px" uses 2 of 4 characters and is refused. stod throws
// on empty or out-of-range text, which also counts as no number. `out` may have been written even
// when the result is false.
bool number(const std::string& s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}
}  // namespace

// Replaces the field's text the way a keyboard would: focus, delete back to empty, insert one
// character at a time, drop the focus. Listeners run in between and may take the focus away, so it
// is tested before each deletion and insertion, and typing ends early once it is lost.
void typeLikeAPlayer(Runtime& rt, TextField& field, const std::string& text) {
  // Held while it types: a listener may remove the field.
  const auto keep = field.shared_from_this();
  rt.native.focusTextField(&field);
  while (field.focused() && !field.text().empty()) field.deleteBackward();
  for (const std::string& ch : utf8::split(text)) {
    if (!field.focused()) break;
    field.insertText(ch);
  }
  // If the focus has already moved to another field, clearing it here would take it from that one.
  if (field.focused()) rt.native.focusTextField(nullptr);
}

std::string ScriptDriver::where(const Command& c) const { return source_ + ":" + std::to_string(c.line) + ": "; }

// Turns the text into `program_` and returns the first error with its source and line, or nothing
// on success. A failed load can leave the commands read so far in `program_`, so run() should
// follow a successful load.
std::optional<std::string> ScriptDriver::load(const std::string& text, const std::string& sourceName) {
  source_ = sourceName;
  program_.clear();
  // The innermost open block is on top. The pointers into the command vectors stay valid because a
  // block gets no new commands while a repeat inside it is open; growing it then could move the
  // `body` being pointed at.
  std::vector<std::vector<Command>*> stack{&program_};
  std::vector<int> repeatLines;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const auto first = words(raw, 2);
    // words() returns no empty words, so the first character can be read once the list is known to
    // hold something.
    if (first.empty() || first[0][0] == '#') continue;
    const std::string prefix = source_ + ":" + std::to_string(lineNo) + ": ";
    const Arity* arity = nullptr;
    for (const Arity& a : kCommands)
      if (first[0] == a.op) arity = &a;
    if (!arity) return prefix + "unknown command \"" + first[0] + "\"";
    // One word for the command plus its arguments. "tap 1 2 3" thus ends in the argument "2 3",
    // which the coordinate check below refuses.
    auto all = words(raw, arity->args + 1);
    Command c{lineNo, all[0], {all.begin() + 1, all.end()}, {}};
    if (c.args.size() != arity->args)
      return prefix + c.op + " takes " + std::to_string(arity->args) + " argument(s)";
    double n = 0;
    // Checked at load time, so that a mistyped number is reported before the script has played
    // anything.
    if ((c.op == "wait" || c.op == "wheel" || c.op == "repeat" || c.op == "alert" || c.op == "alert?") && !number(c.args[0], n))
      return prefix + c.op + ": not a number: " + c.args[0];
    if ((c.op == "tap" || c.op == "drag") &&
        std::any_of(c.args.begin(), c.args.end(), [&](const std::string& a) { return !number(a, n); }))
      return prefix + c.op + ": coordinates must be numbers";
    if (c.op == "push" && !pushMessage(c.args[0]))
      return prefix + "push takes {\"text\": TEXT} with an optional object \"additional\"";
    // The stack holds the top level alone here, so there is no loop that the command could leave.
    if ((c.op == "until-scene" || c.op == "until-file") && stack.size() == 1) return prefix + c.op + " outside repeat";
    if (c.op == "end") {
      if (stack.size() == 1) return prefix + "end without repeat";
      stack.pop_back();
      repeatLines.pop_back();
      continue;
    }
    stack.back()->push_back(std::move(c));
    if (stack.back()->back().op == "repeat") {
      // Commands that follow go into the body of the repeat just stored, until its "end" pops it.
      stack.push_back(&stack.back()->back().body);
      repeatLines.push_back(lineNo);
    }
  }
  if (stack.size() > 1) return source_ + ":" + std::to_string(repeatLines.back()) + ": repeat without end";
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::run() {
  bool leave = false;
  return runBlock(program_, leave);
}

bool ScriptDriver::sceneShows(const std::string& name) const {
  return rt_.scenes.currentName() == name || rt_.scenes.overlayName() == name;
}

// Runs a block in order and returns the first error. `leave` is set when an until condition holds,
// telling the caller's loop to stop. An exit request ends the block without an error.
std::optional<std::string> ScriptDriver::runBlock(const std::vector<Command>& block, bool& leave) {
  for (const Command& c : block) {
    if (rt_.exitRequested()) return std::nullopt;
    if (c.op == "until-scene" || c.op == "until-file") {
      if (c.op == "until-scene" ? sceneShows(c.args[0]) : fileThere(rt_.settings().documents, c.args[0])) {
        leave = true;
        return std::nullopt;
      }
      // The condition is tested where it stands in the body; when it does not hold, the rest of
      // the pass runs. A repeat that uses up its count without it is no error.
      continue;
    }
    if (c.op == "repeat") {
      const long times = std::stol(c.args[0]);
      for (long i = 0; i < times; ++i) {
        // Fresh for each pass and local to this loop, so an until inside a nested repeat ends that
        // inner repeat and not the outer one.
        bool done = false;
        if (auto err = runBlock(c.body, done)) return err;
        if (done) break;
      }
      continue;
    }
    if (auto err = exec(c)) return err;
  }
  return std::nullopt;
}

// Carries out one command and returns a message when it fails. Time moves on explicitly in wait,
// drag and follow-link; a tap presses and releases at the same clock reading, so a script needs a
// wait to let the game react over later frames.
std::optional<std::string> ScriptDriver::exec(const Command& c) {
  const std::string& op = c.op;
  if (op == "wait") {
    host_.advance(std::stod(c.args[0]));
  } else if (op == "tap") {
    if (rt_.native.alertOpen()) return where(c) + "tap: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    const float x = std::stof(c.args[0]), y = std::stof(c.args[1]);
    const bool down = rt_.pointerDown(x, y);
    const bool up = rt_.pointerUp(x, y);
    // One of the two being taken is enough; the tap fails when neither the press nor the release
    // found an object.
    if (!down && !up) return where(c) + "tap " + c.args[0] + " " + c.args[1] + " hit nothing";
  } else if (op == "drag") {
    if (rt_.native.alertOpen()) return where(c) + "drag: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    const float x0 = std::stof(c.args[0]), y0 = std::stof(c.args[1]), x1 = std::stof(c.args[2]), y1 = std::stof(c.args[3]);
    // A finger's move: pressed, carried over kDragFrames frames, lifted at the end.
    if (!rt_.pointerDown(x0, y0)) return where(c) + "drag from " + c.args[0] + " " + c.args[1] + " hit nothing";
    for (int i = 1; i <= kDragFrames; ++i) {
      // The clock advances before each move, so the moves are spread over time. At step 5 of 10,
      // `t` is 0.5 and the finger is halfway.
      host_.advance(1000.0 / 60);
      const float t = static_cast<float>(i) / kDragFrames;
      rt_.pointerMove(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    }
    rt_.pointerUp(x1, y1);
  } else if (op == "tapvalue" || op == "tapvalue?") {
    const bool optional = op.back() == '?';
    if (rt_.native.alertOpen()) {
      if (optional) return std::nullopt;
      return where(c) + "tapvalue: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    }
    // The native layer lies over the stage, so its controls are found first.
    auto obj = findByValue(rt_.native.layer(), c.args[0]);
    if (!obj) obj = findByValue(rt_.display.stagePtr(), c.args[0]);
    if (!obj) return optional ? std::nullopt : std::optional(where(c) + "no control carrying \"" + c.args[0] + "\"");
    // Aims at the middle of the bounds: from 100 to 180 across, the press lands at 140. It takes
    // the ordinary touch path and the results are not looked at, so a control covered by another
    // is not reported here.
    const Bounds b = obj->contentBounds();
    const float x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    rt_.pointerDown(x, y);
    rt_.pointerUp(x, y);
  } else if (op == "webview-navigate") {
    // TAG URL [link|other] [ERROR]: the web view tells its listeners as if the page had gone there.
    auto view = rt_.webViews.find(c.args[0]);
    if (!view) return where(c) + "no web view tagged \"" + c.args[0] + "\"";
    // The kind defaults to "link" and the error to 0: "PAGE other 5" gives kind "other" and error
    // 5, while "PAGE" alone is a plain link.
    const auto rest = words(c.args[1], 3);
    Navigation n{rest[0], rest.size() > 1 ? rest[1] : "link", 0};
    double error = 0;
    if (n.kind != "link" && n.kind != "other") return where(c) + "webview-navigate: the kind is link or other";
    if (rest.size() > 2 && !number(rest[2], error)) return where(c) + "webview-navigate: not a number: " + rest[2];
    n.error = static_cast<int>(error);
    view->navigate(n);
  } else if (op == "open-link") {
    rt_.openByLink(c.args[0]);
  } else if (op == "follow-link") {
    return followLink(c);
  } else if (op == "key") {
    // Whether a listener took the key is not checked, so an unused key does not fail the script.
    rt_.keyDown(c.args[0]);
  } else if (op == "wheel") {
    rt_.wheel(std::stof(c.args[0]));
  } else if (op == "alert" || op == "alert?") {
    const int n = std::stoi(c.args[0]);
    if (!rt_.native.alertOpen()) return op == "alert?" ? std::nullopt : std::optional(where(c) + "no alert is open");
    if (!rt_.native.answerAlert(n))
      return where(c) + "alert \"" + rt_.native.topAlertTitle() + "\" has no button " + c.args[0];
  } else if (op == "type") {
    if (rt_.native.alertOpen()) return where(c) + "type: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    auto field = rt_.native.findTextField(c.args[0]);
    if (!field) return where(c) + "no text field carrying \"" + c.args[0] + "\"";
    typeLikeAPlayer(rt_, *field, c.args[1]);
  } else if (op == "push") {
    // The dereference relies on load() having refused any push text that pushMessage() cannot
    // read.
    rt_.push.deliver(*pushMessage(c.args[0]));
  } else if (op == "kill") {
    // The process ends at once, as killed from outside: nothing is saved or closed. Only what the
    // trace printed so far is flushed, so that the run can still be read.
    std::cout.flush();
    std::fflush(nullptr);
    // SIGKILL cannot be caught, so no destructors or exit handlers run.
    std::raise(SIGKILL);
  } else if (op == "suspend") {
    rt_.suspend();
  } else if (op == "resume") {
    rt_.resume();
  } else if (op == "shot") {
    if (!host_.screenshot(c.args[0])) return where(c) + "cannot write " + c.args[0];
  } else if (op == "expect-scene") {
    // An open overlay satisfies this as well as the current scene, though the message names just
    // the current one.
    if (!sceneShows(c.args[0]))
      return where(c) + "expected scene " + c.args[0] + ", showing " +
             (rt_.scenes.currentName().empty() ? "none" : rt_.scenes.currentName());
  } else if (op == "expect-alert") {
    if (!rt_.native.alertOpen()) return where(c) + "expected alert \"" + c.args[0] + "\", none is open";
    if (rt_.native.topAlertTitle() != c.args[0])
      return where(c) + "expected alert \"" + c.args[0] + "\", showing \"" + rt_.native.topAlertTitle() + "\"";
  }
  return std::nullopt;
}

// Fetches the page the game last opened, picks the first "solvane:" link out of its text and opens
// it in the game, as if the player had clicked it in the browser.
std::optional<std::string> ScriptDriver::followLink(const Command& c) {
  const std::string url = rt_.lastOpenedURL();
  if (url.empty()) return where(c) + "follow-link: the game opened no page";
  std::optional<HttpResponse> page;
  HttpRequest get;
  get.url = url;
  rt_.http().send(std::move(get), [&page](const HttpResponse& r) { page = r; });
  // Waits in steps of 100 ms of host time, at most 100 of them, and stops as soon as the answer is
  // in.
  for (double waited = 0; !page && waited < kPageWaitMs; waited += 100) host_.advance(100);
  if (!page || page->isError) return where(c) + "follow-link: the page did not load";
  // The link as the page's markup writes it: up to the attribute's closing quote, "&amp;" for '&'.
  const auto at = page->body.find("solvane:");
  if (at == std::string::npos) return where(c) + "follow-link: the page holds no solvane: link";
  std::string link = page->body.substr(at, page->body.find_first_of("\"'<> \n", at) - at);
  // Searching on from `amp + 1` decodes each place once: "x=1&amp;y=2" becomes "x=1&y=2", while
  // "&amp;amp;" ends as "&amp;".
  for (auto amp = link.find("&amp;"); amp != std::string::npos; amp = link.find("&amp;", amp + 1)) link.replace(amp, 5, "&");
  rt_.openByLink(link);
  return std::nullopt;
}

}  // namespace platform

namespace platform {

namespace {

constexpr std::size_t kRecentActions = 25;
// The share of taps that go to a way onwards when one shows.
constexpr double kOnwardsShare = 0.15;

// Every control a touch could reach on screen: shown (or hit-testable) objects carrying
// listeners, with where they lie within the screen.
void collectControls(const ObjectPtr& obj, Bounds screen, std::vector<std::pair<ObjectPtr, Bounds>>& out) {
  // A hidden group that is not hit-testable ends the walk here, so its children are skipped with
  // it.
  if (obj->removed() || ((!obj->isVisible || obj->alpha <= 0) && !obj->isHitTestable)) return;
  if (obj->kind() == Kind::Group)
    for (const auto& child : static_cast<Group&>(*obj).children()) collectControls(child, screen, out);
  // Comes after the children, because a group without listeners can still contain controls that
  // have them.
  if (!obj->hasListeners()) return;
  Bounds b = obj->contentBounds();
  // Cut to the screen so that a point picked inside lies on it. On a screen 640 wide, 600 to 700
  // becomes 600 to 640; an object wholly outside ends up with no width or height and is dropped.
  b = {std::max(b.xMin, screen.xMin), std::max(b.yMin, screen.yMin), std::min(b.xMax, screen.xMax),
       std::min(b.yMax, screen.yMax)};
  if (b.xMin < b.xMax && b.yMin < b.yMax) out.emplace_back(obj, b);
}

// An untitled alert by its message's first line, its numbers as "#", so that one question counts
// once whatever it counts down.
std::string gist(const std::string& message) {
  std::string out;
  for (const char c : message.substr(0, message.find('\n'))) {
    // A run of digits gives one "#": "Wait 120 s" and "Wait 95 s" both become "Wait # s".
    const bool digit = c >= '0' && c <= '9';
    if (!digit) out += c;
    else if (out.empty() || out.back() != '#') out += '#';
  }
  return out;
}

// Names with their counts: "a 3, b 12".
std::string counted(const std::map<std::string, long>& seen) {
  std::string out;
  // The first entry starts with a space because summary() puts the result straight after a label.
  for (const auto& [name, n] : seen) out += (out.empty() ? " " : ", ") + name + " " + std::to_string(n);
  return out;
}

std::string at(float x, float y) { return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)); }

// What players type, and what they should not: names, nothing, too much, control characters,
// emoji, quotes and markup.
const char* const kTexts[] = {"みさき", "青葉", "", "とてもとてもとても長い名前のヒロイン", "a\tb\nc\x01",
                              "🌸🌸", "'\"; DROP TABLE user;--", "<b>@first_name</b>", "   ", "１２３４５６７８９"};

}  // namespace

std::vector<std::pair<ObjectPtr, Bounds>> reachableControls(Runtime& rt) {
  std::vector<std::pair<ObjectPtr, Bounds>> found;
  const Bounds screen{0, 0, rt.display.width(), rt.display.height()};
  collectControls(rt.native.layer(), screen, found);
  // While the native layer captures input, the stage below is left out.
  if (!rt.native.capturesInput()) collectControls(rt.display.stagePtr(), screen, found);
  return found;
}

// Acts until the count, the time limit or an exit request ends the run, or until an exception or a
// failed check does. The time limit is tested between actions, so the last action may run past it.
Monkey::Report Monkey::run(long actions, std::optional<double> mostMs) {
  Report report;
  // Counts sightings, not visits: once before the first action and again after each one that
  // returns, so a scene that stays up keeps adding to its count.
  const auto seen = [&] {
    ++report.scenes[rt_.scenes.currentName().empty() ? "(none)" : rt_.scenes.currentName()];
    if (!rt_.scenes.overlayName().empty()) ++report.scenes[rt_.scenes.overlayName()];
    if (places_)
      for (const std::string& place : places_()) ++report.scenes[place];
  };
  seen();
  // Uses the wall clock, since the app clock stands still during the suspensions that act() makes.
  const auto began = static_cast<double>(rt_.wallMillis());
  const auto elapsed = [&] { return static_cast<double>(rt_.wallMillis()) - began; };
  for (long i = 0; i < actions && !rt_.exitRequested() && !(mostMs && elapsed() >= *mostMs); ++i) {
    std::string what;
    try {
      what = act();
    } catch (const std::exception& e) {
      // act() returned no description, so a marker takes its place after the actions that led
      // here.
      remember("(threw)");
      report.failures.push_back("action " + std::to_string(i + 1) + ": exception: " + e.what());
      report.actions = i + 1;
      break;
    }
    remember(what);
    report.actions = i + 1;
    seen();
    const auto failed = check_();
    for (const std::string& f : failed) report.failures.push_back("action " + std::to_string(i + 1) + ": " + f);
    if (!failed.empty()) break;
  }
  // The alert counts live in the object and are not reset by run(), so a second run adds to the
  // first.
  report.alerts = alerts_;
  report.virtualMs = elapsed();
  return report;
}

std::string Monkey::summary(const Report& report) const {
  char hours[32];
  // 3.6e6 ms make an hour: 5,400,000 ms prints as "1.50".
  std::snprintf(hours, sizeof hours, "%.2f", report.virtualMs / 3.6e6);
  std::string out = "monkey actions " + std::to_string(report.actions) + "\nmonkey virtual hours " + hours +
                    "\nmonkey scenes" + counted(report.scenes) +
                    "\nmonkey alerts" + counted(report.alerts) + "\nmonkey invariant failures " +
                    std::to_string(report.failures.size()) + "\n";
  for (const std::string& f : report.failures) out += "monkey failure " + f + "\n";
  if (!report.failures.empty())
    for (const std::string& a : recent_) out += "monkey before it: " + a + "\n";
  return out;
}

void Monkey::remember(std::string what) {
  recent_.push_back(std::move(what));
  // The 26th entry pushes out the oldest, so the list reads from oldest to newest.
  if (recent_.size() > kRecentActions) recent_.pop_front();
}

std::pair<float, float> Monkey::anywhere() {
  // Braces evaluate left to right, so x is drawn before y and a seeded run repeats the same
  // points.
  return {static_cast<float>(random_.uniform() * rt_.display.width()),
          static_cast<float>(random_.uniform() * rt_.display.height())};
}

// With an alert open, three times in four one of its buttons is answered; otherwise one draw picks
// the action. The shares are 45% a control, 10% a tap anywhere, 8% a drag, 5% typing, 4% a
// suspension and the remaining 28% a wait.
std::string Monkey::act() {
  if (rt_.native.alertOpen() && random_.uniform() < 0.75) {
    const auto buttons = rt_.native.topAlertButtons();
    // The lower bound of 1 keeps the range valid for an alert without buttons.
    const int n = static_cast<int>(random_.range(1, std::max<long long>(1, static_cast<long long>(buttons.size()))));
    // Title and message are read before the answer, which may close the alert or bring up another.
    const std::string title = rt_.native.topAlertTitle();
    const std::string message = rt_.native.topAlertMessage();
    rt_.native.answerAlert(n);
    ++alerts_[title.empty() ? "「" + gist(message) + "」" : title];
    host_.advance(static_cast<double>(random_.range(50, 800)));
    return "alert " + std::to_string(n) + " (" + title + ")";
  }
  const double r = random_.uniform();
  if (r < 0.45) return tapSomething();
  if (r < 0.55) {
    const auto [x, y] = anywhere();
    rt_.pointerDown(x, y);
    rt_.pointerUp(x, y);
    host_.advance(static_cast<double>(random_.range(50, 800)));
    return "tap " + at(x, y);
  }
  if (r < 0.63) return drag();
  if (r < 0.68) return type();
  if (r < 0.72) {
    const double away = static_cast<double>(random_.range(100, 20000));
    rt_.suspend();
    host_.advance(away);
    rt_.resume();
    host_.advance(100);
    return "suspend, resume after " + std::to_string(static_cast<long>(away)) + " ms";
  }
  return wait();
}

std::string Monkey::tapSomething() {
  auto found = reachableControls(rt_);
  // Now and then a way onwards, when one shows, so that long runs get everywhere.
  if (!onwards_.empty() && random_.uniform() < kOnwardsShare) {
    std::vector<std::pair<ObjectPtr, Bounds>> ways;
    for (const auto& control : found)
      if (onwards_.count(control.first->value)) ways.push_back(control);
    // When no way onwards is showing, the full list stays in use.
    if (!ways.empty()) found = std::move(ways);
  }
  if (found.empty()) return wait();
  // The empty case has returned above, so the upper index is at least 0. `found` shares ownership
  // of the control, which keeps it alive if its own listener removes it.
  const auto& [obj, b] = found[static_cast<std::size_t>(random_.range(0, static_cast<long long>(found.size()) - 1))];
  const float x = b.xMin + static_cast<float>(random_.uniform()) * (b.xMax - b.xMin);
  const float y = b.yMin + static_cast<float>(random_.uniform()) * (b.yMax - b.yMin);
  // Described before the touch, whose listeners may change the control's value.
  const std::string what = "tapcontrol " + (obj->value.empty() ? std::string("(no value)") : obj->value) + " at " + at(x, y);
  rt_.pointerDown(x, y);
  rt_.pointerUp(x, y);
  host_.advance(static_cast<double>(random_.range(50, 800)));
  return what;
}

std::string Monkey::drag() {
  const auto [x0, y0] = anywhere();
  const auto [x1, y1] = anywhere();
  constexpr int kSteps = 6;
  rt_.pointerDown(x0, y0);
  for (int i = 1; i <= kSteps; ++i) {
    // Six steps of 40 ms make a drag of 240 ms between two random points.
    host_.advance(40);
    rt_.pointerMove(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
  }
  rt_.pointerUp(x1, y1);
  host_.advance(static_cast<double>(random_.range(50, 800)));
  return "drag " + at(x0, y0) + " to " + at(x1, y1);
}

std::string Monkey::type() {
  const auto fields = rt_.native.shownTextFields();
  // Without a field to type in, or with an alert open, the turn goes to a tap instead of being
  // lost.
  if (fields.empty() || rt_.native.alertOpen()) return tapSomething();
  const auto& field = fields[static_cast<std::size_t>(random_.range(0, static_cast<long long>(fields.size()) - 1))];
  const std::string text = kTexts[random_.range(0, std::size(kTexts) - 1)];
  typeLikeAPlayer(rt_, *field, text);
  host_.advance(static_cast<double>(random_.range(50, 800)));
  // Dumped as JSON, so tabs and control characters appear as escapes and the description stays on
  // one line.
  return "type " + (field->value.empty() ? std::string("(field)") : field->value) + " " + nlohmann::json(text).dump();
}

std::string Monkey::wait() {
  const double r = random_.uniform();
  // 70% of waits last 0.1 to 3 seconds, 25% last 3 to 15 and 5% last 20 to 70, so slow timers get
  // their turn too.
  const long long ms = r < 0.7 ? random_.range(100, 3000) : r < 0.95 ? random_.range(3000, 15000) : random_.range(20000, 70000);
  host_.advance(static_cast<double>(ms));
  return "wait " + std::to_string(ms);
}

}  // namespace platform
