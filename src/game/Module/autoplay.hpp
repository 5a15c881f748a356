#pragma once
// A player that goes through the whole game on the headless runtime as a person would: names the
// heroine, reads, follows the guidance, spends candies, plays the tap game for the missions and
// the ending, answers the alerts, and waits for the candies' refill on the virtual clock. Each
// action is decided from the game's own state (the scene, the player record, the open alert, the
// controls on screen); its choices come from its own generator. It stops at a goal, or as stuck
// when nothing moved for a virtual hour.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Connection.hpp"
#include "platform/Random.hpp"
#include "platform/ScriptDriver.hpp"

namespace game {

struct App;

class Autoplay {
 public:
  // What stands still this long in virtual time (story place, charm points, scene) is stuck.
  static constexpr double kStuckMs = 60 * 60 * 1000;

  struct Day {
    double charm = 0;  // `strength` at the day's end
    double love = 0;   // `love_point` at the day's end
  };
  struct Report {
    double virtualMs = 0;
    long lines = 0;   // story lines and pictures tapped on
    long frames = 0;  // frames the game ran
    std::map<std::string, long> calls;  // server calls by path
    std::vector<Day> days;              // one for each virtual day begun
    std::set<std::string> unexpected;   // alerts and states it has no rule for
    std::string stuck;                  // the scene and what showed, when it got stuck
    std::string ending;                 // the ending chosen, if any
    int stage = 0;  // the furthest stage reached
    bool lapEnded = false;
  };

  Autoplay(App& app, platform::ScriptHost& host, std::uint64_t seed);
  ~Autoplay();
  // Plays until stage `untilStage` is reached (when given), the first lap ends, the game exits,
  // or it is stuck.
  Report run(std::optional<int> untilStage);
  // The report as lines for the console.
  static std::string summary(const Report& report);

 private:
  class CallCounter;

  void act();
  void answerAlert();
  void read();
  void home();
  void tapGame();
  void roulette();
  // Taps the control carrying `value`, the topmost on screen where several do; false when none.
  bool tap(const std::string& value);
  bool shows(const std::string& value) const;
  void wait(double ms);
  void note(const std::string& what) { report_.unexpected.insert(what); }
  std::string onScreen() const;
  double num(const char* key) const;

  App& app_;
  platform::ScriptHost& host_;
  platform::Random random_;
  Report report_;
  std::unique_ptr<CallCounter> counter_;
  std::unique_ptr<std::ostream> traceOut_;  // the trace, through the counter
  platform::Connection frames_;
  double elapsed_ = 0;       // virtual time of this run
  double needCharm_ = 0;     // the ending's charm points, once it asked for more
  double videoSince_ = -1;   // when the video card came up; -1 while none shows
  bool lapClosed_ = false;   // the lap's last picture was tapped away
  int collected_ = 0;        // icons collected in this tap-game visit
  bool rouletteTried_ = false;  // the roulette was visited from this tap-game visit
  bool spun_ = false;           // the roulette was asked to spin in this visit of it
};

}  // namespace game
