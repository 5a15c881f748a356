// The user timers run systemd-run and systemctl with plain arguments: here both are stand-ins on
// PATH that write their arguments, one a line, to a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Files.hpp"
#include "platform/Trace.hpp"
#include "platform/UserTimers.hpp"
#include "support/Dirs.hpp"

using namespace platform;
using testing_support::TempDir;

namespace {

struct UserTimersTest : ::testing::Test {
  UserTimersTest() : oldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
    for (const char* program : {"systemd-run", "systemctl"}) fake(program, 0);
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);
    trace.enable(traced);
  }
  ~UserTimersTest() override { setenv("PATH", oldPath.c_str(), 1); }

  // A stand-in that notes its name and arguments and ends with `status`.
  void fake(const std::string& program, int status) {
    const auto file = dir.path() / program;
    // Appends, so several calls follow one another in the file, with an empty line after each.
    std::ofstream(file) << "#!/bin/sh\n{ echo \"$(basename \"$0\")\"; for a in \"$@\"; do echo \"$a\"; done; echo; } >> '"
                        << calls.string() << "'\nexit " << status << "\n";
    // Without the right to execute, the file could not be run from PATH.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  std::string called() const { return Files::read(calls).value_or(""); }

  TempDir dir;
  // Built from dir, which must therefore be declared before it.
  std::filesystem::path calls = dir.path() / "calls";
  std::string oldPath;
  std::ostringstream traced;
  Trace trace;
};

}  // namespace

TEST_F(UserTimersTest, AReminderBecomesATransientTimerThatRunsItsProgramWithPlainArguments) {
  UserTimers timers(trace, true);
  // The space and $HOME must arrive unchanged on one line, as no shell reads the arguments. The
  // "--" keeps systemd-run from taking --notify as its own option.
  EXPECT_TRUE(timers.start("charge", 240, {"/opt/solvane", "--notify", "charge", "--documents", "/home/a b/$HOME"}));
  timers.stop("charge");
  EXPECT_EQ(called(),
            "systemd-run\n--user\n--quiet\n--collect\n--on-active=240s\n--timer-property=AccuracySec=1s\n"
            "--unit=solvane-reminder-charge\n--\n/opt/solvane\n--notify\ncharge\n--documents\n/home/a b/$HOME\n\n"
            "systemctl\n--user\n--no-block\n--quiet\nstop\nsolvane-reminder-charge.timer\n\n");
}

TEST_F(UserTimersTest, OnlyLowerCaseNamesAndAnsweringManagersTakeTimers) {
  UserTimers timers(trace, true);
  // The last name has 33 letters, all lower case, and is refused for its length.
  for (const char* name : {"", "Charge", "charge-2", "../x", "a b", "abcdefghijklmnopqrstuvwxyzabcdefg"}) {
    EXPECT_FALSE(timers.start(name, 10, {"/bin/true"})) << name;
    timers.stop(name);
  }
  EXPECT_EQ(called(), "") << "nothing ran";

  fake("systemd-run", 1);  // no user manager answers
  EXPECT_FALSE(timers.start("roulette", 300, {"/bin/true"}));
  // Leaves the test folder alone on PATH, so that a real systemd-run on the machine cannot be
  // found.
  setenv("PATH", dir.path().c_str(), 1);
  std::filesystem::remove(dir.path() / "systemd-run");
  EXPECT_FALSE(timers.start("roulette", 300, {"/bin/true"})) << "no systemd-run at all";
}

TEST_F(UserTimersTest, HeadlessTimersAreOnlyTraced) {
  UserTimers timers(trace, false);
  // Gives false although the name is good, as nothing was started. The delay of 0 is traced as 1.
  EXPECT_FALSE(timers.start("charge", 0, {"/bin/true"}));
  timers.stop("charge");
  EXPECT_EQ(called(), "");
  EXPECT_EQ(traced.str(), "user-timer start solvane-reminder-charge 1\nuser-timer stop solvane-reminder-charge\n");
}
