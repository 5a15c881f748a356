// Slow clients benchmark: a standalone solvane-server while hundreds of connections sit open
// without sending (silent) or stop halfway through their request (stalled); prints how long a
// normal client then waits for the story list. Aim: under 1 s with a few hundred of each.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/ServerProcess.hpp"

namespace fs = std::filesystem;

namespace {

// Used for the stalled requests as well as the normal one, so both ask for the same route.
constexpr const char* kStory = "/side/ternoka/solvane/resource/story.php";

// Connections held open; closed by the destructor.
struct Held {
  std::vector<int> sockets;
  ~Held() {
    for (const int s : sockets) ::close(s);
  }
  // Adds to the connections already held, so it can be called once for each kind. With empty
  // firstBytes the connection is made but nothing is sent.
  void open(int port, int count, const std::string& firstBytes) {
    for (int i = 0; i < count; ++i) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(static_cast<std::uint16_t>(port));
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) throw std::runtime_error("cannot connect");
      if (!firstBytes.empty() && ::send(s, firstBytes.data(), firstBytes.size(), 0) < 0) throw std::runtime_error("cannot send");
      sockets.push_back(s);
    }
  }
};

double normalWaitSeconds(int port) {
  httplib::Client client("127.0.0.1", port);
  // A long timeout lets a slow answer be measured as a long wait instead of ending the run as a
  // failure.
  client.set_read_timeout(60);
  // The time covers connecting as well as receiving the whole answer.
  const auto start = std::chrono::steady_clock::now();
  const auto res = client.Get(kStory);
  if (!res || res->status != 200) throw std::runtime_error("the normal client got no story");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_slow_clients SOLVANE_SERVER_BINARY\n");
    return 2;
  }
  std::random_device rd;
  const fs::path work = fs::temp_directory_path() / ("solvane-bench-slow-" + std::to_string(rd()));
  fs::create_directories(work);
  int status = 0;
  try {
    std::ofstream(work / "server.json") << R"({"log_requests": false})";
    testing_support::ServerProcess server(argv[1], work / "server.json", work / "users.db", work / "stderr");
    std::printf("%-40s %12s %s\n", "held connections", "normal wait", "target");
    // Lacks the empty line that ends the headers, so the server has to keep waiting for the rest
    // of the request.
    const std::string stalled = std::string("GET ") + kStory + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // 0 gives the wait without any load. The count applies to each kind, so 600 means 1,200 open
    // connections.
    for (const int count : {0, 100, 300, 600}) {
      // Lives for one round: its destructor closes the sockets before the next count begins.
      Held held;
      held.open(server.port(), count, "");
      held.open(server.port(), count, stalled);
      // Gives the server time to take up the held connections before the normal client arrives.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const double wait = normalWaitSeconds(server.port());
      std::printf("%4d silent + %4d stalled %15s %10.3f s %s\n", count, count, "", wait, wait < 1 ? "< 1 s ok" : "< 1 s MISSED");
      // One slow round fails the run, but the remaining counts are still measured.
      if (wait >= 1) status = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_slow_clients: %s\n", e.what());
    status = 1;
  }
  fs::remove_all(work);
  return status;
}
