/*
 * Runs file access against real temporary folders, and hashing against known digests. Atomic
 * writes are judged by what remains in the folder as well as by the content read back. Links,
 * folders, pipes and leftovers of ended processes are set up where records belong, to show which
 * are refused, moved aside, removed or kept.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/Crypto.hpp"
#include "platform/Files.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::TempDir;

TEST(Files, OutsideNamesNeverLeaveTheirBase) {
  Files files("/base/doc", "/base/tmp", "/base/res");
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"playerInfo.txt", true}, {"deal/abc.json", true}, {"person/1.png", true}, {"", false},
      {"/etc/passwd", false},   {"../x", false},         {"deal/../../x", false}, {"a//b", false},
      {"deal/", false},         {"a\\b", false},         {".", false},           {"a/./b", false},
      {"bad\nname", false},
  };
  // The name's form decides, not only where it leads: "a/./b" would stay inside the base and is
  // still refused.
  for (const Case& c : cases) EXPECT_EQ(files.resolve(Base::Documents, c.name).has_value(), c.ok) << c.name;
  EXPECT_EQ(*files.resolve(Base::Temporary, "x.png"), "/base/tmp/x.png");
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const auto file = dir.path() / "record.txt";
  ASSERT_TRUE(Files::writeAtomic(file, "first"));
  ASSERT_TRUE(Files::writeAtomic(file, "second", true));
  EXPECT_EQ(*Files::read(file), "second");
  // One entry means the record alone; a temporary file left behind would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // The comparison is exact, so a permission bit for the group or others fails it, although the
  // file already existed from the first write.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Without the syncs (the temporary folder's files) the replacement is the same.
  ASSERT_TRUE(Files::writeAtomic(file, "third", false, false));
  EXPECT_EQ(*Files::read(file), "third");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // A write does not create the missing parent folder; it reports failure, with or without the
  // syncs.
  EXPECT_FALSE(Files::writeAtomic(dir.path() / "missing" / "x.txt", "y"));
  EXPECT_FALSE(Files::writeAtomic(dir.path() / "missing" / "x.txt", "y", false, false));
  EXPECT_FALSE(Files::read(dir.path() / "missing.txt").has_value());
}

TEST(Files, LinksArePassedOverAndOddEntriesAreMovedAside) {
  namespace fs = std::filesystem;
  // The link's target lies in a second folder, so its content shows whether a write went through
  // the link.
  TempDir dir, outside;
  const fs::path secret = outside.path() / "secret.txt";
  std::ofstream(secret) << "keep";
  const fs::path link = dir.path() / "analytics.jsonl";
  fs::create_symlink(secret, link);
  EXPECT_FALSE(Files::read(link).has_value()) << "never read through a link";
  EXPECT_FALSE(Files::append(link, "x")) << "never appended through a link";
  ASSERT_TRUE(Files::writeAtomic(link, "mine"));
  EXPECT_EQ(*Files::read(link), "mine") << "the link itself is replaced";
  EXPECT_EQ(*Files::read(secret), "keep");

  // A folder or a pipe where a record should be: no hang, kept aside as damaged, written anew.
  const fs::path folder = dir.path() / "userInfo.txt", pipe = dir.path() / "playerInfo.txt";
  fs::create_directory(folder);
  // Opening a pipe for reading normally blocks until a writer opens it, so a plain open would hang
  // the test here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  for (const fs::path& odd : {folder, pipe}) {
    SCOPED_TRACE(odd.filename().string());
    EXPECT_FALSE(Files::read(odd).has_value());
    ASSERT_TRUE(Files::writeAtomic(odd, "{}"));
    EXPECT_EQ(*Files::read(odd), "{}");
    EXPECT_TRUE(fs::exists(fs::symlink_status(odd.string() + ".bad")));
  }
  ASSERT_TRUE(Files::append(dir.path() / "log.jsonl", "a\n"));
  ASSERT_TRUE(Files::append(dir.path() / "log.jsonl", "b\n"));
  EXPECT_EQ(*Files::read(dir.path() / "log.jsonl"), "a\nb\n");
}

TEST(Files, StaleTemporariesOfEndedProcessesAreRemoved) {
  namespace fs = std::filesystem;
  TempDir dir;
  // The child ends at once through _exit, without running the exit handlers copied from the test,
  // and waitpid reaps it, since an unreaped child would still count as an existing process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  fs::create_directories(dir.path() / "deal");
  const std::string ended = std::to_string(child), running = std::to_string(::getppid());
  // Two names carry the ended process, one of them in a subfolder, so the removal must descend;
  // "x" is no process number, so that file stays.
  for (const fs::path& p : {dir.path() / ("playerInfo.txt.tmp-" + ended + "-3"),
                            dir.path() / "deal" / ("abc.json.tmp-" + ended + "-0"),
                            dir.path() / ("userInfo.txt.tmp-" + running + "-1"), dir.path() / "notes.tmp-x-1"})
    std::ofstream(p) << "partial";
  EXPECT_EQ(Files::removeStaleTemporaries(dir.path()), 2);
  EXPECT_TRUE(fs::exists(dir.path() / ("userInfo.txt.tmp-" + running + "-1"))) << "a running writer keeps its file";
  EXPECT_TRUE(fs::exists(dir.path() / "notes.tmp-x-1"));
}

TEST(Crypto, KnownDigestsAsLowerCaseHex) {
  EXPECT_EQ(crypto::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(crypto::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const auto r = crypto::randomHex(32);
  // 32 random bytes give 64 characters, two hex digits for each byte.
  EXPECT_EQ(r.size(), 64u);
  EXPECT_NE(r, crypto::randomHex(32));
}
