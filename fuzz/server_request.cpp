// Fuzz target: raw bytes sent as one HTTP request to the game server (its request parsing, the
// multipart forms, every route's field checks), over loopback to a server started once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "server/Server.hpp"

namespace {

server::Server& running() {
  static const std::filesystem::path dir = [] {
    std::random_device rd;
    auto d = std::filesystem::temp_directory_path() / ("solvane-fuzz-server-" + std::to_string(rd()));
    std::filesystem::create_directories(d);
    return d;
  }();
  static server::Server srv = [] {
    server::Config c;
    c.db = dir / "users.db";
    c.content = dir;
    c.log_requests = false;
    c.ledger.start_items = 3;
    return server::Server(c);
  }();
  static const bool started = (srv.start(), true);
  (void)started;
  return srv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server::Server& srv = running();
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(srv.port()));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const timeval wait{2, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
    ::send(s, data, size, MSG_NOSIGNAL);
    ::shutdown(s, SHUT_WR);
    char answer[4096];
    while (::recv(s, answer, sizeof answer, 0) > 0) {
    }
  }
  ::close(s);
  return 0;
}
