// Whole-process benchmark: launches the game binary, times its first frame, reads peak memory and
// CPU use from the kernel, and measures what the animated screens cost in the window while they
// wait for the player. Usage: bench_startup SOLVANE_BINARY X_DISPLAY [start|screens]
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 10;
constexpr int kStillSeconds = 12;
constexpr int kSettleSeconds = 2;  // start-up work left out of the figure that counts
constexpr double kFirstFrameTargetMs = 150;
constexpr double kRssTargetMiB = 80;
constexpr double kCpuTargetPercent = 2;
constexpr auto kFirstFrameTimeout = std::chrono::seconds(30);
constexpr auto kStillTimeout = std::chrono::seconds(60);
constexpr int kScreenSeconds = 10;  // measured on each animated screen
constexpr int kScreenSettleSeconds = 5;  // from the scene's arrival to the start of the measurement
constexpr auto kPrepareTimeout = std::chrono::seconds(120);
constexpr std::string_view kFirstFrameLine = "first-frame-ms ";

// SIGINT and SIGTERM stay blocked except while waiting on a child, so a stop request always ends the
// wait at once and the destructors still kill the child and remove its folders.
volatile std::sig_atomic_t stopSignal = 0;
sigset_t waitMask;

void onStop(int signal) { stopSignal = signal; }

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, &waitMask);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// A fresh documents/temporary pair and a file for the game's stderr, removed when the run is over.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "solvane-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
      throw std::runtime_error("cannot make a scratch folder: " + std::string(strerror(errno)));
    root_ = tmpl;
    std::filesystem::create_directory(documents());
    std::filesystem::create_directory(temporary());
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::filesystem::path documents() const { return root_ / "documents"; }
  std::filesystem::path temporary() const { return root_ / "temporary"; }
  std::filesystem::path errors() const { return root_ / "stderr"; }

 private:
  std::filesystem::path root_;
};

// One game process over its own scratch folders, stdout on a pipe and stderr kept for failure reports.
// The destructor kills and reaps it if it is still there, so no path out of a run leaves a child behind.
class Child {
 public:
  // `documents`, when given, is copied into the fresh documents folder first (a player's state).
  Child(const std::string& binary, const std::vector<std::string>& args, const std::string& display,
        const std::filesystem::path& documents = {}) {
    if (!documents.empty())
      std::filesystem::copy(documents, scratch_.documents(), std::filesystem::copy_options::recursive);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(strerror(errno)));
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(),
                {"--documents", scratch_.documents().string(), "--temporary", scratch_.temporary().string()});
    const std::string errors = scratch_.errors().string();
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t parent = getpid();
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork: " + std::string(strerror(errno)));
    if (pid_ == 0) {
      // Dies with the benchmark even if the benchmark itself is killed.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      sigprocmask(SIG_SETMASK, &waitMask, nullptr);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
      // Runs go to the given X display, or to none at all when it is empty.
      unsetenv("WAYLAND_DISPLAY");
      if (display.empty())
        unsetenv("DISPLAY");
      else
        setenv("DISPLAY", display.c_str(), 1);
      execv(binary.c_str(), cargv.data());
      std::fprintf(stderr, "bench_startup: cannot run %s: %s\n", binary.c_str(), strerror(errno));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  std::filesystem::path documents() const { return scratch_.documents(); }

  // An error for `why`, quoting what the game wrote to stdout and stderr.
  std::runtime_error failure(const std::string& why) const {
    std::ifstream in(scratch_.errors());
    std::stringstream errors;
    errors << in.rdbuf();
    std::string text = why;
    if (!output_.empty()) text += "\n--- stdout:\n" + output_;
    if (errors.tellp() > 0) text += "\n--- stderr:\n" + errors.str();
    return std::runtime_error(text);
  }

  // Reads stdout until it closes or `until` passes; false on timeout.
  bool read(Clock::time_point until) { return pump(until, {}) || out_ < 0; }

  // Reads stdout until a whole line starting with `prefix` has arrived after the line the last
  // wait found (true), or stdout closes or `until` passes.
  bool waitForLine(const std::string& prefix, Clock::time_point until) { return pump(until, prefix); }

  std::optional<Clock::time_point> firstFrame() const { return firstFrame_; }

  // Reaps the child; returns its wait status and fills `usage`.
  int reap(rusage& usage) {
    int status = 0;
    while (wait4(pid_, &status, 0, &usage) < 0)
      if (errno != EINTR) throw std::runtime_error("wait4: " + std::string(strerror(errno)));
    pid_ = -1;
    ended_ = Clock::now();
    return status;
  }
  double wallSeconds() const { return std::chrono::duration<double>(ended_ - started_).count(); }

 private:
  // Reads until a line starting with `prefix` (when not empty) has arrived after `matched_`,
  // stdout closes or `until` passes; true only when the line arrived.
  bool pump(Clock::time_point until, const std::string& prefix) {
    auto found = [&] {
      const std::size_t at = lineStarting(prefix, matched_);
      if (at == std::string::npos) return false;
      matched_ = output_.find('\n', at) + 1;
      return true;
    };
    while (out_ >= 0) {
      if (!prefix.empty() && found()) return true;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      const timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
      const int n = ppoll(&p, 1, &wait, &waitMask);
      if (n == 0) return false;
      if (n < 0) {
        if (errno != EINTR) throw std::runtime_error("ppoll: " + std::string(strerror(errno)));
        if (stopSignal) throw std::runtime_error(std::string("stopped by ") + strsignal(stopSignal));
        continue;
      }
      char buf[4096];
      const ssize_t got = ::read(out_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(out_);
        out_ = -1;
        break;
      }
      output_.append(buf, static_cast<std::size_t>(got));
      if (!firstFrame_ && lineStarting(kFirstFrameLine, 0) != std::string::npos) firstFrame_ = Clock::now();
    }
    return !prefix.empty() && found();
  }

  // Where the first whole line at or after `from` that starts with `prefix` begins, or npos.
  std::size_t lineStarting(std::string_view prefix, std::size_t from) const {
    for (std::size_t at = from; (at = output_.find(prefix, at)) != std::string::npos; at += prefix.size())
      if ((at == 0 || output_[at - 1] == '\n') && output_.find('\n', at) != std::string::npos) return at;
    return std::string::npos;
  }

  Scratch scratch_;  // first, so it outlives the process
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  std::size_t matched_ = 0;  // where the line after the last one waited for begins
  Clock::time_point started_;
  Clock::time_point ended_;
  std::optional<Clock::time_point> firstFrame_;
};

std::string describe(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + strsignal(WTERMSIG(status));
  return "stopped";
}

// Reaps the child into `usage`, throwing unless it exited cleanly.
void reapClean(Child& child, rusage& usage, const std::string& what) {
  const int status = child.reap(usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw child.failure(what + ": the game " + describe(status));
}

struct FirstFrame {
  double ms;
  double rssMiB;
};

FirstFrame firstFrame(const std::string& binary, const std::string& display, bool headless) {
  std::vector<std::string> args{"--first-frame-exit"};
  if (headless) args.insert(args.begin(), "--headless");
  Child child(binary, args, headless ? "" : display);
  const std::string what = headless ? "headless start" : "window start";
  if (!child.read(child.started() + kFirstFrameTimeout)) throw child.failure(what + ": no exit within the time limit");
  rusage usage{};
  reapClean(child, usage, what);
  if (!child.firstFrame()) throw child.failure(what + ": no first-frame-ms line in the output");
  return {std::chrono::duration<double, std::milli>(*child.firstFrame() - child.started()).count(),
          static_cast<double>(usage.ru_maxrss) / 1024};
}

// utime+stime of a live process so far, in seconds.
double cpuSoFar(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) throw std::runtime_error("cannot read /proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(line.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt; utime and stime follow
  unsigned long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Still {
  double wallSeconds;
  double percent;                        // whole run
  std::optional<double> settledPercent;  // after kSettleSeconds, if the run lasted that long
};

Still still(const std::string& binary, const std::string& display, bool headless) {
  std::vector<std::string> args{"--seconds", std::to_string(kStillSeconds)};
  if (headless) args.insert(args.begin(), "--headless");
  Child child(binary, args, headless ? "" : display);
  const std::string what = headless ? "headless still run" : "window still run";
  const auto settled = child.started() + std::chrono::seconds(kSettleSeconds);
  std::optional<double> cpuAtSettle;
  if (!child.read(settled)) {
    cpuAtSettle = cpuSoFar(child.pid());
    if (!child.read(child.started() + kStillTimeout)) throw child.failure(what + ": no exit within the time limit");
  }
  rusage usage{};
  reapClean(child, usage, what);
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  const double wall = child.wallSeconds();
  Still r{wall, 100 * cpu / wall, std::nullopt};
  if (cpuAtSettle) r.settledPercent = 100 * (cpu - *cpuAtSettle) / (wall - kSettleSeconds);
  return r;
}

void row(const std::string& figure, double value, const std::string& unit, std::optional<double> target = std::nullopt,
         const std::string& note = "") {
  char targetText[32] = "", verdict[8] = "";
  if (target) {
    std::snprintf(targetText, sizeof targetText, "<= %g %s", *target, unit.c_str());
    std::snprintf(verdict, sizeof verdict, "%s", value <= *target ? "ok" : "MISS");
  }
  char line[256];
  std::snprintf(line, sizeof line, "%-40s %8.1f %-3s   %-10s %-4s  %s", figure.c_str(), value, unit.c_str(), targetText,
                verdict, note.c_str());
  std::string text = line;
  text.erase(text.find_last_not_of(' ') + 1);
  std::puts(text.c_str());
  std::fflush(stdout);
}

void firstFrames(const std::string& binary, const std::string& display, bool headless) {
  const std::string mode = headless ? "headless" : "window  ";
  firstFrame(binary, display, headless);  // warms the caches, not counted
  std::vector<double> ms;
  double rss = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto r = firstFrame(binary, display, headless);
    ms.push_back(r.ms);
    rss = std::max(rss, r.rssMiB);
  }
  std::sort(ms.begin(), ms.end());
  const double median = (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2;
  row(mode + "  first frame min", ms.front(), "ms", kFirstFrameTargetMs);
  row(mode + "  first frame median", median, "ms", kFirstFrameTargetMs);
  row(mode + "  first frame max", ms.back(), "ms", kFirstFrameTargetMs);
  row(mode + "  peak RSS max", rss, "MiB", kRssTargetMiB);
}

// An animated screen waiting for the player, reached in the window by a script from the state a
// first start leaves.
struct Screen {
  const char* figure;
  std::vector<std::string> arrival;  // trace lines, in this order, that say the screen is there
  const char* script;                // played in real time in the window
  double target;                     // percent of a core
};

const Screen kScreens[] = {
    {"reading line", {"scene Controller.play", "scene Controller.screen"},
     "wait 3000\nalert? 2\ntap 500 806\nwait 4000\nexpect-scene Controller.screen\n", 3},
    {"home scene", {"scene Controller.play"}, "wait 3000\nalert? 2\nexpect-scene Controller.play\n", 8},
    {"tap game, full field", {"scene Controller.charge"},
     "wait 3000\nalert? 2\ntapvalue charge\nwait 2000\nexpect-scene Controller.charge\n", 15},
};

void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// A headless first start (the scripted one of the tests, without its screenshots): the player
// named, the prologue and the guidance done, the tap game's field full. Its documents seed the runs.
std::unique_ptr<Child> prepare(const std::string& binary, const Scratch& files) {
  std::ifstream in(SOLVANE_FIRST_START_SCRIPT);
  if (!in) throw std::runtime_error("cannot read " SOLVANE_FIRST_START_SCRIPT);
  std::string script, line;
  while (std::getline(in, line))
    if (!line.starts_with("shot ")) script += line + "\n";
  const auto file = files.temporary() / "first_start.txt";
  writeFile(file, script);
  auto child = std::make_unique<Child>(binary, std::vector<std::string>{"--headless", "--script", file.string()}, "");
  if (!child->read(child->started() + kPrepareTimeout)) throw child->failure("first start: no exit within the time limit");
  rusage usage{};
  reapClean(*child, usage, "first start");
  return child;
}

// Percent of a core the screen costs over kScreenSeconds, once it has been there kScreenSettleSeconds.
double screenCpu(const std::string& binary, const std::string& display, const std::filesystem::path& documents,
                 const Screen& screen, const std::filesystem::path& script) {
  writeFile(script, screen.script);
  Child child(binary, {"--trace", "--script", script.string()}, display, documents);
  const std::string what = std::string("window ") + screen.figure;
  for (const std::string& line : screen.arrival)
    if (!child.waitForLine(line, child.started() + kStillTimeout))
      throw child.failure(what + ": no \"" + line + "\" in the trace");
  if (child.read(Clock::now() + std::chrono::seconds(kScreenSettleSeconds))) throw child.failure(what + ": the game ended early");
  const double before = cpuSoFar(child.pid());
  const auto from = Clock::now();
  if (child.read(from + std::chrono::seconds(kScreenSeconds))) throw child.failure(what + ": the game ended early");
  const double cpu = cpuSoFar(child.pid()) - before;
  const double wall = std::chrono::duration<double>(Clock::now() - from).count();
  kill(child.pid(), SIGTERM);  // a window closed: the game exits cleanly
  if (!child.read(Clock::now() + kStillTimeout)) throw child.failure(what + ": no exit after SIGTERM");
  rusage usage{};
  reapClean(child, usage, what);
  return 100 * cpu / wall;
}

void screens(const std::string& binary, const std::string& display) {
  Scratch files;
  const auto prepared = prepare(binary, files);
  for (const Screen& screen : kScreens) {
    const double percent = screenCpu(binary, display, prepared->documents(), screen, files.temporary() / "screen.txt");
    char note[64];
    std::snprintf(note, sizeof note, "%d s, after %d s there", kScreenSeconds, kScreenSettleSeconds);
    row(std::string("window    ") + screen.figure + " CPU", percent, "%", screen.target, note);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string part = argc == 4 ? argv[3] : "";
  if ((argc != 3 && argc != 4) || (argc == 4 && part != "start" && part != "screens")) {
    std::fprintf(stderr, "usage: bench_startup SOLVANE_BINARY X_DISPLAY [start|screens]\n");
    return 2;
  }
  const std::string binary = argv[1], display = argv[2];
  catchStopSignals();
  try {
    if (part != "screens") {
      std::printf("solvane start-up: %d warm runs per mode, first frame = fork to the first-frame-ms line\n", kRuns);
      std::printf("%-40s %12s   %s\n", "figure", "measured", "target");
      firstFrames(binary, display, true);
      firstFrames(binary, display, false);
      const auto window = still(binary, display, false);
      if (!window.settledPercent) throw std::runtime_error("window still run ended before it settled");
      row("window    still screen CPU, whole run", window.percent, "%", kCpuTargetPercent);
      row("window    still screen CPU, after " + std::to_string(kSettleSeconds) + " s", *window.settledPercent, "%",
          kCpuTargetPercent, "the figure that counts");
      const auto headless = still(binary, display, true);
      char note[64];
      std::snprintf(note, sizeof note, "virtual clock, over %.2f s of wall time", headless.wallSeconds);
      row("headless  --seconds " + std::to_string(kStillSeconds) + " CPU", headless.percent, "%", std::nullopt, note);
    }
    if (part != "start") {
      std::printf("solvane animated screens in the window, from the state a scripted first start leaves\n");
      std::printf("%-40s %12s   %s\n", "figure", "measured", "target");
      screens(binary, display);
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "bench_startup: %s\n", e.what());
    return stopSignal ? 128 + stopSignal : 1;
  }
  return 0;
}
