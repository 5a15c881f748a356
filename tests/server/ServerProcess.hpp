#pragma once
// The standalone solvane-server as a child process on a free loopback port, for tests and
// benchmarks that need a whole process (to kill it, or to load it from outside). The child dies
// with its parent, and the destructor kills and reaps it if it is still there.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_support {

class ServerProcess {
 public:
  // Starts binary over db with the config file; its stderr goes to errorsFile. Throws when it
  // does not report its port within a few seconds.
  ServerProcess(const std::filesystem::path& binary, const std::filesystem::path& config, const std::filesystem::path& db,
                std::filesystem::path errorsFile)
      : errors_(std::move(errorsFile)) {
    const std::string args[] = {binary.string(), "--listen", "127.0.0.1:0", "--db", db.string(), "--config", config.string()};
    char* argv[] = {const_cast<char*>(args[0].c_str()), const_cast<char*>(args[1].c_str()), const_cast<char*>(args[2].c_str()),
                    const_cast<char*>(args[3].c_str()), const_cast<char*>(args[4].c_str()), const_cast<char*>(args[5].c_str()),
                    const_cast<char*>(args[6].c_str()), nullptr};
    const int errors = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errors < 0) throw std::runtime_error("cannot write " + errors_.string());
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(errors, STDERR_FILENO);
      execv(argv[0], argv);
      _exit(127);
    }
    close(errors);
    if (pid_ < 0) throw std::runtime_error("fork failed");
    static const std::regex kListening(R"(listening on 127\.0\.0\.1:([0-9]+)\n)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text = this->errors();
    std::smatch found;
    while (!std::regex_search(text, found, kListening)) {
      const bool ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (ended) pid_ = 0;
      if (ended || std::chrono::steady_clock::now() > deadline) {
        stop(SIGKILL);
        throw std::runtime_error("solvane-server did not start: " + text);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      text = this->errors();
    }
    port_ = std::stoi(found[1]);
  }
  ~ServerProcess() { stop(SIGKILL); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Sends the signal and waits for the process to end; true when it exited with status 0.
  bool stop(int signal) {
    if (pid_ <= 0) return false;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // What the server has written to stderr so far.
  std::string errors() const {
    std::ifstream in(errors_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path errors_;
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace testing_support
