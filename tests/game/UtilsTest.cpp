/*
 * Checks the shared text helpers: time display, form encoding, file names, random strings, debug
 * printing and parsing of outside JSON. Most tests walk a table of inputs and expected results and
 * stream the input into the failure message, so that a broken row names itself.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "Module/print.hpp"
#include "Module/utils.hpp"
#include "platform/Random.hpp"

using namespace game;

TEST(Utils, ChangeSeconds) {
  // Hours are dropped, not carried into the minutes: 3605 is 1 h 0 min 5 s and shows as 0:05.
  // Negative input shows as 0:00.
  const std::pair<long long, const char*> cases[] = {{0, "0:00"}, {59, "0:59"}, {65, "1:05"}, {600, "10:00"},
                                                     {3605, "0:05"}, {3599, "59:59"}, {-5, "0:00"}};
  for (auto [secs, text] : cases) EXPECT_EQ(changeSeconds(secs), text) << secs;
}

TEST(Utils, UrlEncode) {
  // A lone CR, a lone LF and a CR LF pair each become one %0D%0A, while two LFs stay two breaks. A
  // space becomes a plus, and even - _ . ~ are escaped.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"a b\n", "a+b%0D%0A"},
      {"x\r\ny", "x%0D%0Ay"},
      {"x\ry", "x%0D%0Ay"},
      {"a\n\nb", "a%0D%0A%0D%0Ab"},
      {"A-z_0.~", "A%2Dz%5F0%2E%7E"},
      {"愛", "%E6%84%9B"},
      {"http://x/?q=1&r", "http%3A%2F%2Fx%2F%3Fq%3D1%26r"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(url_encode(in), out) << in;
}

TEST(Utils, BasenameAndStartsWith) {
  // A .dds ending is cut off, but .dds inside the name stays, and so does a .png ending.
  const std::pair<const char*, const char*> cases[] = {
      {"http://host/assets/x.png", "x.png"}, {"x.png", "x.png"}, {"a/b/tex.dds", "tex"},
      {"a/b.dds.png", "b.dds.png"},          {"dir/", ""},       {"", ""}};
  for (auto [in, out] : cases) EXPECT_EQ(game::basename(in), out) << in;
  EXPECT_TRUE(startsWith("http://a", "http://"));
  EXPECT_FALSE(startsWith("htt", "http://"));
  EXPECT_TRUE(startsWith("abc", ""));
}

TEST(Utils, RandomStringsDrawFromTheirCharacterClass) {
  platform::Random random(42);
  RandomString randomString(random);
  EXPECT_EQ(randomString.set("%l%d").size(), 36u);
  // The set does not follow the order of the pattern: digits come first although %l is named
  // before %d.
  EXPECT_EQ(randomString.set("%l%d").front(), '0');
  EXPECT_EQ(randomString.set(".").size(), 256u);
  EXPECT_EQ(randomString(10, ""), "");
  // 50 strings of 20 make 1000 draws, which must hit all 36 characters.
  std::set<char> seen;
  for (int i = 0; i < 50; ++i)
    for (char c : randomString(20, "%l%d")) seen.insert(c);
  EXPECT_EQ(seen.size(), 36u);
  EXPECT_EQ(randomString(5, "a-c").find_first_not_of("abc"), std::string::npos);
}

TEST(Print, SilentWhenOffAndNeverShowsATokenWhenOn) {
  std::ostringstream off, on;
  Print silent(false, off), loud(true, on);
  dprint(silent, "x");
  EXPECT_EQ(off.str(), "");
  dprint(loud, "a", 1, true);
  const std::string line = on.str();
  EXPECT_NE(line.find("UtilsTest.cpp:"), std::string::npos);
  EXPECT_NE(line.find("\ta\t1\ttrue\t\t\t\t\t\t\n"), std::string::npos);
  on.str("");
  dprint(loud, json{{"uid", 7}, {"token", "secret"}, {"profile", {{"token", "deep"}}}});
  EXPECT_EQ(on.str().find("secret"), std::string::npos);
  EXPECT_EQ(on.str().find("deep"), std::string::npos);
  EXPECT_NE(on.str().find("### token: ***"), std::string::npos);
  EXPECT_NE(on.str().find("###    token: ***"), std::string::npos);
  on.str("");
  // The masking must also hold when the JSON is not the first argument.
  dprint(loud, "answer", json{{"token", "secret"}});
  EXPECT_EQ(on.str().find("secret"), std::string::npos);
}

TEST(Utils, OutsideDataDeeperOrLargerThanAllowedIsDiscarded) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string text;
    bool kept;
  } cases[] = {
      {R"({"a": [1, {"b": "x"}]})", true},
      {nested(64), true},
      {nested(65), false},
      {nested(300000), false},
      {"[\"[[[[[[[[\", \"\\\"[[[[\"]", true},  // brackets inside strings, escaped quotes
      {"<html>", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!decodeOutside(c.text).is_discarded(), c.kept) << c.text.substr(0, 40);
  // These are 102 characters of valid JSON, so the limit of 64 alone decides.
  EXPECT_TRUE(decodeOutside(std::string(100, ' ') + "[]", 64).is_discarded()) << "larger than allowed";
}
