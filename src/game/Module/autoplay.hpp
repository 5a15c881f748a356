#pragma once
// A player that goes through the whole game on the headless runtime as a person would: names the
// heroine, reads, follows the guidance, spends candies, plays the tap game for the missions and
// the ending, re-reads a short story from the album, answers the alerts, and puts the game away
// until the candies' daily refill. Each action is decided from the game's own state (the scene,
// the player record, the open alert, the controls on screen); its choices come from its own
// generator. It aims at the ending it has not reached yet, and stops at a goal, or as stuck when
// nothing moved for a virtual hour.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Connection.hpp"
#include "platform/Display.hpp"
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
  // One play-through, or the part of one that was played.
  struct Lap {
    double virtualMs = 0;
    double realMs = 0;
    long lines = 0;   // story lines and pictures tapped on
    long frames = 0;  // frames the game ran
    int rereads = 0;  // short stories read again from the album
    int refills = 0;  // days it waited for the candies' refill
    std::map<std::string, long> calls;  // server calls by path
    std::vector<Day> days;              // one for each virtual day begun
    std::string ending;                 // the ending read to its last picture, if any
    bool ended = false;
  };
  struct Report {
    std::vector<Lap> laps;
    std::set<std::string> unexpected;  // alerts and states it has no rule for
    std::string stuck;                 // the scene and what showed, when it got stuck
    int stage = 0;                     // the furthest stage reached
  };
  // Endings as the bot names them: by the stage whose last picture closed the lap.
  static constexpr const char* kHappyEnd = "HAPPY END";
  static constexpr const char* kSuperHappyEnd = "SUPER HAPPY END";
  // While the SUPER HAPPY END is still to reach, a choice takes the best-graded answer this often.
  static constexpr double kBestAnswerShare = 0.9;

  Autoplay(App& app, platform::ScriptHost& host, std::uint64_t seed);
  ~Autoplay();
  // Plays until stage `untilStage` is reached (when given), `laps` laps have ended, the game
  // exits, or it is stuck.
  Report run(std::optional<int> untilStage, int laps);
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
  void album();
  void albumList();
  // Picks one of the choice layer's options: the best-graded one or any.
  std::string choose(std::vector<std::pair<std::string, int>> options);
  // Puts the game away until the next local day and brings it back.
  void sleepUntilTomorrow();
  void beginLap();
  void closeLap(const Day& last);
  using Control = std::pair<platform::ObjectPtr, platform::Bounds>;
  // The controls carrying `value` that a touch at their middle reaches first.
  std::vector<Control> tappable(const std::string& value) const;
  void touch(const Control& control);
  // Where several controls carry one value: the one on top, the highest or the lowest on screen.
  enum class Pick { Top, Highest, Lowest };
  // Taps the control carrying `value` that `pick` names; false when none can be reached.
  bool tap(const std::string& value, Pick pick = Pick::Top);
  // Taps one of the controls carrying `value`, drawn by the seed; false when none can be reached.
  bool tapAny(const std::string& value);
  bool shows(const std::string& value) const;
  void wait(double ms);
  void note(const std::string& what) { report_.unexpected.insert(what); }
  std::string onScreen() const;
  double num(const char* key) const;

  App& app_;
  platform::ScriptHost& host_;
  platform::Random random_;
  Report report_;
  Lap* lap_ = nullptr;  // the lap under way, the last of the report's
  std::unique_ptr<CallCounter> counter_;
  std::unique_ptr<std::ostream> traceOut_;  // the trace, through the counter
  std::chrono::steady_clock::time_point realBegan_;  // when the lap under way began, in real time
  platform::Connection frames_;
  double elapsed_ = 0;       // virtual time of this run
  double lapBegan_ = 0;      // virtual time at which the lap under way began
  double needCharm_ = 0;     // the ending's charm points, once it asked for more
  double videoSince_ = -1;   // when the video card came up; -1 while none shows
  bool lapClosed_ = false;   // the lap's last picture was tapped away
  int collected_ = 0;        // icons collected in this tap-game visit
  bool rouletteTried_ = false;  // the roulette was visited from this tap-game visit
  bool spun_ = false;           // the roulette was asked to spin in this visit of it
  int rereadStage_ = 0;         // from this stage on the lap's re-reading is due
  bool rereadAsked_ = false;    // a short story's re-reading was asked for in the album
  bool rereadDone_ = false;     // this lap's re-reading was read
};

}  // namespace game
