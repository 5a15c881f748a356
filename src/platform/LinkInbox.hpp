#pragma once
// Links into the running game ("solvane:…" addresses the desktop opens with the game): a second
// start of the game hands its link over a Unix datagram socket to the one already running and
// ends. The running game reads the socket without blocking, from its own thread, once a frame.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The longest link taken; longer ones are refused whole.
inline constexpr std::size_t kMaxLink = 512;

// Whether a text is a link the game takes: the "solvane:" scheme, at most kMaxLink bytes of
// printable ASCII.
bool acceptableLink(std::string_view link);

// Where the running game listens: "solvane-link.sock" in $XDG_RUNTIME_DIR, else in a private
// folder /tmp/solvane-UID (made 0700; one that another user owns or others may enter is not
// used). Nothing when neither will do.
std::optional<std::filesystem::path> defaultLinkSocket();

class LinkInbox {
 public:
  // Listens at `socket` (made 0600). A socket file left by a game that was killed is taken
  // over; one a running game listens on is left alone and this inbox stays closed, as it does
  // when the socket cannot be made (the reason is in `problem`).
  explicit LinkInbox(std::filesystem::path socket);
  ~LinkInbox();
  LinkInbox(const LinkInbox&) = delete;
  LinkInbox& operator=(const LinkInbox&) = delete;

  bool listening() const { return fd_ >= 0; }
  const std::string& problem() const { return problem_; }
  // The links that arrived since the last call, acceptable ones only; never blocks.
  std::vector<std::string> take();

  // Hands a link to the game listening at `socket`: true when one took it, false when none
  // listens there (no socket, or one left behind by a game that is gone).
  static bool handOff(const std::filesystem::path& socket, std::string_view link);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::string problem_;
};

}  // namespace platform
