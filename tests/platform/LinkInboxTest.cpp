// Links into the running game: a second start hands its link to the first over the socket.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/LinkInbox.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Its ? and & would mean something to a shell; runGame passes each argument directly, so the link
// arrives whole.
const std::string kLink = "solvane://reward?session=ab12cd3&solt=9f&hash=00ff";

// Starts the game binary with `args` and answers its exit code.
int runGame(std::vector<std::string> args) {
  args.insert(args.begin(), SOLVANE_GAME_BINARY);
  // These pointers lead into the strings of args, so args must not change once the list is built.
  // The null pointer at the end marks where the list stops.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno. On failure there is no child to
  // wait for, hence the early -1.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code; -1 keeps a crash from passing for a clean 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A socket file as a killed game leaves it: bound, then closed without being removed.
void leaveStaleSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  // bind creates the file and close does not remove it, which is what makes the socket stale.
  // ASSERT_EQ returns from the enclosing function, so this helper has to return void.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

}  // namespace

TEST(LinkInbox, ASecondStartHandsItsLinkToTheRunningGameAndEnds) {
  // Declared before the inbox, the folder outlives it, as locals are destroyed in reverse order.
  TempDir dir;
  const fs::path where = dir.path() / "link.sock";
  LinkInbox inbox(where);
  ASSERT_TRUE(inbox.listening()) << inbox.problem();
  // runGame returns only after the second process has ended, so the link must already be waiting
  // when take is called.
  EXPECT_EQ(runGame({"--link-socket", where.string(), kLink}), 0);
  EXPECT_EQ(inbox.take(), std::vector<std::string>{kLink});
  EXPECT_TRUE(inbox.take().empty());
}

TEST(LinkInbox, TheSocketIsPrivateAndGoesWithTheGame) {
  TempDir dir;
  const fs::path where = dir.path() / "link.sock";
  {
    // The inner block ends the inbox's life, so the checks after it see what its destructor
    // leaves.
    LinkInbox inbox(where);
    ASSERT_TRUE(inbox.listening());
    struct stat seen {};
    // lstat does not follow a symbolic link, so the mode belongs to the path itself.
    ASSERT_EQ(::lstat(where.c_str(), &seen), 0);
    EXPECT_TRUE(S_ISSOCK(seen.st_mode));
    // 077 covers the group and other bits: 0600 gives 0, while 0660 would leave 060 and fail.
    EXPECT_EQ(seen.st_mode & 077, 0u);
  }
  EXPECT_FALSE(fs::exists(where));
  EXPECT_FALSE(LinkInbox::handOff(where, kLink));
}

TEST(LinkInbox, AStaleSocketIsTakenOverAndARunningGamesIsLeftAlone) {
  TempDir dir;
  const fs::path where = dir.path() / "link.sock";
  leaveStaleSocket(where);
  EXPECT_FALSE(LinkInbox::handOff(where, kLink));  // no one listens: the start runs the game itself
  LinkInbox first(where);
  ASSERT_TRUE(first.listening()) << first.problem();
  LinkInbox second(where);
  EXPECT_FALSE(second.listening());
  EXPECT_NE(second.problem().find("another game"), std::string::npos) << second.problem();
  // Asked after the second inbox was refused, this shows that the refusal left the first one's
  // socket in place.
  EXPECT_TRUE(LinkInbox::handOff(where, kLink));
  EXPECT_EQ(first.take(), std::vector<std::string>{kLink});
}

TEST(LinkInbox, ANonSocketAtThePathIsNeverRemoved) {
  TempDir dir;
  const fs::path file = dir.path() / "link.sock";
  std::ofstream(file) << "kept";
  LinkInbox inbox(file);
  EXPECT_FALSE(inbox.listening());
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(LinkInbox, OnlySolvaneLinksOfASmallLengthAreTaken) {
  TempDir dir;
  const fs::path where = dir.path() / "link.sock";
  LinkInbox inbox(where);
  ASSERT_TRUE(inbox.listening());
  const std::string longest = "solvane://" + std::string(kMaxLink - 10, 'a');
  for (const std::string& refused : {std::string("https://example.org/"), longest + "a", std::string("solvane://a b"),
                                     std::string("solvane://\x01"), std::string()})
    LinkInbox::handOff(where, refused);
  // The acceptable link goes last, so finding it alone in the inbox shows that none of the earlier
  // ones got in.
  LinkInbox::handOff(where, longest);
  EXPECT_EQ(inbox.take(), std::vector<std::string>{longest});

  // parseCommandLine answers an error, or nothing when it accepts. Each call gets its own
  // Settings, so no link carries over into the next.
  Settings tooLong, twice, one;
  EXPECT_TRUE(parseCommandLine(tooLong, {"--headless", longest + "a"}).has_value());
  EXPECT_TRUE(parseCommandLine(twice, {kLink, kLink}).has_value());
  EXPECT_FALSE(parseCommandLine(one, {"--headless", kLink}).has_value());
  EXPECT_EQ(one.link, kLink);
}

TEST(LinkInbox, TheDefaultPlaceIsTheRuntimeFolderElseAPrivateOneInTmp) {
  const char* had = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv and unsetenv may invalidate the pointer from getenv.
  const std::string kept = had ? had : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(defaultLinkSocket(), fs::path("/run/user/4242/solvane-link.sock"));
  ::unsetenv("XDG_RUNTIME_DIR");
  const auto fallback = defaultLinkSocket();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->parent_path(), fs::path("/tmp/solvane-" + std::to_string(::getuid())));
  struct stat seen {};
  ASSERT_EQ(::lstat(fallback->parent_path().c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 0777, 0700u);
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (had) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
}

// The running game reads the socket on its own thread, once a frame, and hands each link to
// the link listeners; a link given to openByLink that is not acceptable reaches none.
TEST(LinkInbox, TheRuntimeHandsArrivingLinksToItsListeners) {
  TempDir dir;
  platform::Settings settings = testing_support::testSettings(dir.path());
  Runtime rt(settings);
  Headless clock(rt);
  std::vector<std::string> heard;
  const Connection listening = rt.addLinkListener([&heard](const std::string& link) { heard.push_back(link); });
  rt.listenForLinks(dir.path() / "link.sock");
  ASSERT_TRUE(LinkInbox::handOff(dir.path() / "link.sock", kLink));
  // Handing off only leaves the link at the socket; listeners hear of it when a frame runs.
  EXPECT_TRUE(heard.empty());
  clock.advance(50);
  EXPECT_EQ(heard, std::vector<std::string>{kLink});
  rt.openByLink("javascript:alert(1)");
  EXPECT_EQ(heard.size(), 1u);
}
