#pragma once
// Transient timers of the user's service manager (systemd --user), so that something runs at its
// time while the game is closed. Each is named "solvane-reminder-NAME"; the programs run with
// their arguments as given, never through a shell. In headless mode nothing is started: the
// trace says what would have been.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class Trace;

class UserTimers {
 public:
  // A name of one to 32 lower-case letters.
  static bool validName(const std::string& name);
  static std::string unit(const std::string& name) { return "solvane-reminder-" + name; }
  // The program now running, for a timer that runs it again.
  static std::filesystem::path program();

  UserTimers(Trace& trace, bool live) : trace_(trace), live_(live) {}

  // Runs `argv` `seconds` from now (at least one second) under the unit of `name`; whether the
  // service manager took it. False for an invalid name, where no user manager answers, and always
  // in headless mode.
  bool start(const std::string& name, std::int64_t seconds, const std::vector<std::string>& argv);
  // Stops the timer of `name` when there is one, without waiting for the manager's job.
  void stop(const std::string& name);

 private:
  Trace& trace_;
  bool live_;
};

// Runs a program found on PATH with `argv` (argv[0] is the program), its output discarded, and
// waits up to `waitMs` for it: its exit status, or -1 when it could not run or did not end in
// time (it is then killed).
int runProgram(const std::vector<std::string>& argv, int waitMs = 5000);

}  // namespace platform
