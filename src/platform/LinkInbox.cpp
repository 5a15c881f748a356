/*
 * Receives links from later starts of the game over a datagram socket bound to a file, one whole
 * link to a datagram. The constructor either binds the socket or records a problem and leaves fd_
 * at -1; in that state take returns nothing and the destructor touches no file. handOff is the
 * sending side and works without an inbox.
 */
#include "LinkInbox.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The socket's address, or nothing when the path does not fit in one.
std::optional<sockaddr_un> addressOf(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socket.native();
  // The closing zero must fit too, so the longest path is one byte shorter than sun_path.
  if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// lstat does not follow a symbolic link, so the constructor unlinks only an actual socket; over
// any other file bind fails and the file stays.
bool isSocket(const std::filesystem::path& p) {
  struct stat seen {};
  return ::lstat(p.c_str(), &seen) == 0 && S_ISSOCK(seen.st_mode);
}

// Whether a game listens on the socket: a datagram socket connects only where one is bound.
bool someoneListens(const sockaddr_un& address) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // For a datagram socket connect only sets the peer, so the listener receives nothing from this
  // test.
  const bool bound = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

}  // namespace

bool acceptableLink(std::string_view link) {
  if (link.size() > kMaxLink || !link.starts_with("solvane:")) return false;
  // Bytes from 0x80 up fail whether char is signed or not: a signed one is negative and falls
  // below 0x21.
  for (const char c : link)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

std::optional<std::filesystem::path> defaultLinkSocket() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    return std::filesystem::path(runtime) / "solvane-link.sock";
  const std::filesystem::path folder = "/tmp/solvane-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat seen {};
  // A folder that already existed passes mkdir's test, so its type, owner and mode are checked
  // here; to lstat a symbolic link is not a directory.
  if (::lstat(folder.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode) || seen.st_uid != ::getuid() || (seen.st_mode & 077))
    return std::nullopt;
  return folder / "link.sock";
}

LinkInbox::LinkInbox(std::filesystem::path socket) : path_(std::move(socket)) {
  const auto address = addressOf(path_);
  if (!address) {
    problem_ = "the link socket's path is too long: " + path_.string();
    return;
  }
  if (isSocket(path_)) {
    if (someoneListens(*address)) {
      problem_ = "another game listens for links at " + path_.string();
      return;
    }
    ::unlink(path_.c_str());
  }
  // SOCK_NONBLOCK is what ends the loop in take once the queue is empty.
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // Made unreadable to others from the start, so no other user can ever send a link.
  const mode_t mask = ::umask(077);
  const bool bound = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  ::umask(mask);
  if (!bound) {
    problem_ = "cannot listen for links at " + path_.string() + ": " + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
}

LinkInbox::~LinkInbox() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::vector<std::string> LinkInbox::take() {
  std::vector<std::string> links;
  if (fd_ < 0) return links;
  char buffer[kMaxLink + 1];
  for (;;) {
    // MSG_TRUNC returns the datagram's full length even when the buffer is smaller: 600 bytes give
    // n = 600 with 513 stored, and the length test refuses the link.
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_TRUNC);
    if (n < 0) break;  // nothing more waiting (or the socket failed: the next frame tries again)
    const std::string_view link(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer));
    if (static_cast<std::size_t>(n) <= kMaxLink && acceptableLink(link)) links.emplace_back(link);
  }
  return links;
}

bool LinkInbox::handOff(const std::filesystem::path& socket, std::string_view link) {
  const auto address = addressOf(socket);
  if (!address) return false;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool sent = ::sendto(fd, link.data(), link.size(), 0, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) ==
                    static_cast<ssize_t>(link.size());
  ::close(fd);
  return sent;
}

}  // namespace platform
