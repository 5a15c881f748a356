#pragma once
// Plays a scripted session: one command a line (wait, tap, drag, tapvalue, alert, type, suspend,
// resume, shot, expect-scene, expect-alert, repeat … end, until-scene, until-file, kill, key,
// wheel, webview-navigate, push, open-link, follow-link), on the headless backend in virtual time
// or in the window in real time.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Display.hpp"
#include "Random.hpp"

namespace platform {

class Runtime;
class TextField;

// Types into a shown field like a player: editing begins, what it held is deleted one character
// at a time, the text goes in one character at a time, then editing ends. The game may take the
// field away or end its editing from a listener at any point.
void typeLikeAPlayer(Runtime& rt, TextField& field, const std::string& text);

// Every control a touch could reach on screen: shown (or hit-testable) objects carrying
// listeners, in the native layer first and only there while it takes the input, each with where
// it lies within the screen.
std::vector<std::pair<ObjectPtr, Bounds>> reachableControls(Runtime& rt);

// What a script needs from the backend it runs on: time passing, and pictures of the screen.
class ScriptHost {
 public:
  // Runs frames for `ms` (virtual time headless, real time in the window) or until exit.
  virtual void advance(double ms) = 0;
  // Saves the screen as PNG (or JPG by its name).
  virtual bool screenshot(const std::filesystem::path& file) = 0;

 protected:
  ~ScriptHost() = default;
};

class ScriptDriver {
 public:
  ScriptDriver(Runtime& rt, ScriptHost& host) : rt_(rt), host_(host) {}

  // Parses the whole script first; returns an error naming the line, or nothing.
  std::optional<std::string> load(const std::string& text, const std::string& sourceName = "script");
  // Runs the loaded script; returns an error naming the line, or nothing when it ran through.
  std::optional<std::string> run();

 private:
  struct Command {
    int line = 0;
    std::string op;
    std::vector<std::string> args;
    std::vector<Command> body;  // for repeat
  };
  std::optional<std::string> runBlock(const std::vector<Command>& block, bool& leave);
  std::optional<std::string> exec(const Command& c);
  std::string where(const Command& c) const;
  // The browser's part: loads the page the game last opened and opens the first "solvane:" link
  // on it, as a player who watched it through would.
  std::optional<std::string> followLink(const Command& c);
  bool sceneShows(const std::string& name) const;

  Runtime& rt_;
  ScriptHost& host_;
  std::string source_;
  std::vector<Command> program_;
};

// Random play for finding faults: taps on the controls on screen and on empty space, drags,
// answers to alerts (any button), text typed into shown fields, suspend and resume, and waits,
// drawn from its own generator. After every action the game's checks run; what they report,
// and any exception out of the game, is a failure.
class Monkey {
 public:
  // The game's invariants: one line for each that does not hold, none when all do.
  using Check = std::function<std::vector<std::string>()>;
  struct Report {
    long actions = 0;
    double virtualMs = 0;                // the wall clock's time over the run, suspensions included
    std::map<std::string, long> scenes;  // scenes, overlays and named places seen after an action, with how many actions ended there
    std::map<std::string, long> alerts;  // the titles of the alerts answered, with how many answers
    std::vector<std::string> failures;  // each with the action it followed
  };

  Monkey(Runtime& rt, ScriptHost& host, std::uint64_t seed, Check check)
      : rt_(rt), host_(host), random_(seed), check_(std::move(check)) {}
  // The values of controls that lead on to further places (tabs, menus, list entries): a share
  // of the taps goes to one of them when one shows.
  void onwards(std::set<std::string> values) { onwards_ = std::move(values); }
  // Names what shows beyond the scene and overlay (the game's popups), counted like them.
  void places(std::function<std::vector<std::string>()> named) { places_ = std::move(named); }
  // Plays `actions` actions, or until `mostMs` of the wall clock have passed, the first failure
  // or an exit.
  Report run(long actions, std::optional<double> mostMs = std::nullopt);
  // The report as lines for the console, with the last actions before the first failure.
  std::string summary(const Report& report) const;

 private:
  // One action; returns what it did, for the log.
  std::string act();
  std::string tapSomething();
  std::string drag();
  std::string type();
  std::string wait();
  // A point on the screen.
  std::pair<float, float> anywhere();
  void remember(std::string what);

  Runtime& rt_;
  ScriptHost& host_;
  Random random_;
  Check check_;
  std::deque<std::string> recent_;  // the last actions, for a failure's report
  std::map<std::string, long> alerts_;
  std::set<std::string> onwards_;
  std::function<std::vector<std::string>()> places_;
};

}  // namespace platform
