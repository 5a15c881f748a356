#include <gtest/gtest.h>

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
  for (const Case& c : cases) EXPECT_EQ(files.resolve(Base::Documents, c.name).has_value(), c.ok) << c.name;
  EXPECT_EQ(*files.resolve(Base::Temporary, "x.png"), "/base/tmp/x.png");
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const auto file = dir.path() / "record.txt";
  ASSERT_TRUE(Files::writeAtomic(file, "first"));
  ASSERT_TRUE(Files::writeAtomic(file, "second", true));
  EXPECT_EQ(*Files::read(file), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_FALSE(Files::writeAtomic(dir.path() / "missing" / "x.txt", "y"));
  EXPECT_FALSE(Files::read(dir.path() / "missing.txt").has_value());
}

TEST(Crypto, KnownDigestsAsLowerCaseHex) {
  EXPECT_EQ(crypto::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(crypto::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const auto r = crypto::randomHex(32);
  EXPECT_EQ(r.size(), 64u);
  EXPECT_NE(r, crypto::randomHex(32));
}
