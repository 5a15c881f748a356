#pragma once
// Where wrapped text may part: ICU's line breaking, which with the locale "ja@lw=phrase" keeps
// Japanese phrases ("よろしく。", "1個") whole, and never before a character that Japanese keeps
// off the start of a line (utf8::noLineStart). Every wrapped text goes through it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LineBreaker {
 public:
  // The width a piece of text takes on a line.
  using Measure = std::function<float(std::string_view)>;

  // Takes the first of `locales` that ICU makes a line iterator for; with none, text may part
  // between any two characters (still keeping utf8::noLineStart).
  explicit LineBreaker(const std::vector<std::string>& locales = {"ja@lw=phrase", "ja"});
  ~LineBreaker();
  LineBreaker(const LineBreaker&) = delete;
  LineBreaker& operator=(const LineBreaker&) = delete;

  // The locale in use; empty when ICU gave none.
  const std::string& locale() const { return locale_; }
  // One paragraph (no "\n") cut where a line may break; the pieces join to the paragraph.
  std::vector<std::string> pieces(std::string_view paragraph) const;
  // The lines of `text`: "\n" always ends one; with a `width` above 0 the pieces fill each line
  // as far as they fit, and a piece wider than a whole line parts between its characters.
  // Spaces at the end of a wrapped line are dropped. A character kept off the start of a line
  // stays on the line before even when that makes it wider.
  std::vector<std::string> wrap(std::string_view text, float width, const Measure& measure) const;

 private:
  struct Iterator;
  std::unique_ptr<Iterator> iterator_;
  std::string locale_;
};

// The breaker of this thread, made on first use with the default locales.
const LineBreaker& lineBreaker();

}  // namespace platform
