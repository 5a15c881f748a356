// Alerts as drawn: every line of a message whole on the screen.
#include <gtest/gtest.h>

#include "support/Fixture.hpp"
#include "support/Screen.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

using AlertTest = RuntimeFixture;

TEST_F(AlertTest, EveryLineOfAMessageIsDrawnWhole) {
  const std::string messages[] = {
      "彼から呼ばれる名前はこれでいいですか？\n名前：山田 花子\n\n後から自由に変更できます。",
      // One phrase too long for a line: it parts between characters and keeps its "。" on the
      // line, which is then wider than the message's wrap width.
      "アアアアアアアアアアアアアアアアアア。",
  };
  for (const std::string& message : messages) {
    rt.native.showAlert("☆名前変更☆", message, {"はい", "いいえ"});
    auto text = testing_support::findText(rt.native.layer(), message);
    ASSERT_TRUE(text) << message;
    const testing_support::Screen screen(clock, dir.path());
    ASSERT_TRUE(screen.ok());
    const Bounds b = text->contentBounds();
    const float lineHeight = b.height() / static_cast<float>(text->lines().size());
    for (std::size_t i = 0; i < text->lines().size(); ++i) {
      const std::string& line = text->lines()[i];
      if (line.empty()) continue;
      Text alone(rt.display, line, text->size(), text->bold(), 0, Align::Left);
      const auto expected = testing_support::inkColumns(alone);
      const int top = static_cast<int>(b.yMin + lineHeight * static_cast<float>(i));
      // Dark ink on the light panel, looked for a little beyond the text's own box.
      const auto drawn = screen.inkColumns(static_cast<int>(b.xMin) - 20, static_cast<int>(b.xMax) + 20, top,
                                           top + static_cast<int>(lineHeight),
                                           [](Color c) { return c.r + c.g + c.b < 3 * 160; });
      ASSERT_TRUE(expected && drawn) << line;
      EXPECT_NEAR(drawn->width(), expected->width(), 1) << line;
    }
    rt.native.answerAlert(1);
  }
}
