// Where wrapped text parts: Japanese phrases stay whole, closing punctuation and small kana stay
// off the start of a line, and without phrase breaking (or without ICU) text still wraps.
#include <gtest/gtest.h>

#include "platform/LineBreak.hpp"
#include "platform/Utf8.hpp"

using platform::LineBreaker;

namespace {

// Every character one unit wide, so widths read as numbers of characters.
float characters(std::string_view s) { return static_cast<float>(platform::utf8::split(s).size()); }

struct Case {
  const char* text;
  float width;
  std::vector<std::string> lines;
};

void expectLines(const LineBreaker& breaker, const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(breaker.wrap(c.text, c.width, characters), c.lines) << c.text << " at " << c.width;
}

}  // namespace

TEST(LineBreakTest, PhrasesStayWholeAndPunctuationAndSmallKanaStayOffALinesStart) {
  const LineBreaker& breaker = platform::lineBreaker();
  EXPECT_EQ(breaker.locale(), "ja@lw=phrase");
  expectLines(breaker, {
                           {"1日1回本アカツイートでキャンディを1個GETできます", 18,
                            {"1日1回本アカツイートでキャンディを", "1個GETできます"}},
                           {"これからよろしく。", 7, {"これから", "よろしく。"}},
                           {"彼から呼ばれる名前はこれでいいですか？", 16, {"彼から呼ばれる名前はこれで", "いいですか？"}},
                           // A phrase wider than a line parts between characters, never before "？".
                           {"いいですか？", 5, {"いいですか？"}},
                           {"キャンディ", 1, {"キャ", "ン", "ディ"}},
                           {"名前：山田 花子\n\n後から", 20, {"名前：山田 花子", "", "後から"}},
                           {"Hello world", 6, {"Hello", "world"}},
                           {"あいう\nえお", 0, {"あいう", "えお"}},
                           {"", 10, {""}},
                           // A malformed byte is kept, as one character of its own.
                           {"あ\xffい", 1, {"あ", "\xff", "い"}},
                       });
}

TEST(LineBreakTest, WithoutPhraseBreakingOrWithoutICUTextStillWraps) {
  const LineBreaker ordinary({"ja"});
  EXPECT_EQ(ordinary.locale(), "ja");
  const LineBreaker none(std::vector<std::string>{});
  EXPECT_EQ(none.locale(), "");
  for (const LineBreaker* breaker : {&ordinary, &none})
    expectLines(*breaker, {
                              {"これからよろしく。", 7, {"これからよろし", "く。"}},
                              {"ちょっと", 1, {"ちょっ", "と"}},
                              {"あいう\nえお", 2, {"あい", "う", "えお"}},
                          });
}
