/*
 * Schedules and stops transient systemd user timers by running the systemd command-line tools.
 * start and stop check the name, write a trace line and, only when live, hand a command to
 * runProgram. runProgram spawns it without a shell and polls until it exits or the wait runs out.
 */
#include "UserTimers.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "Trace.hpp"

extern char** environ;

namespace platform {

bool UserTimers::validName(const std::string& name) {
  return !name.empty() && name.size() <= 32 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::filesystem::path UserTimers::program() {
  std::error_code ec;
  // With the error code given, a failed read yields an empty path instead of throwing.
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

bool UserTimers::start(const std::string& name, std::int64_t seconds, const std::vector<std::string>& argv) {
  if (!validName(name) || argv.empty()) return false;
  seconds = std::max<std::int64_t>(seconds, 1);
  trace_.line("user-timer start " + unit(name) + " " + std::to_string(seconds));
  if (!live_) return false;
  // systemd-run returns once the timer is set up, so exit status 0 means accepted, not that argv
  // has run. The closing "--" keeps options inside argv from being read as its own.
  std::vector<std::string> command = {"systemd-run", "--user", "--quiet", "--collect",
                                      "--on-active=" + std::to_string(seconds) + "s",
                                      "--timer-property=AccuracySec=1s", "--unit=" + unit(name), "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return runProgram(command) == 0;
}

void UserTimers::stop(const std::string& name) {
  if (!validName(name)) return;
  trace_.line("user-timer stop " + unit(name));
  // Stops only the timer unit; a service it has already started is left running.
  if (live_) runProgram({"systemctl", "--user", "--no-block", "--quiet", "stop", unit(name) + ".timer"});
}

int runProgram(const std::vector<std::string>& argv, int waitMs) {
  if (argv.empty()) return -1;
  // These pointers borrow from argv, which must stay unchanged until the spawn returns.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A program ended by a signal has no exit status and also gives -1.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    // After the kill, a blocking wait collects the child so that no zombie stays behind.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace platform
