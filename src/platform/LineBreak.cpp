/*
 * Cuts text into pieces at ICU's line breaks and packs them into lines as wide as the caller's
 * measure allows. wrap splits at newlines, asks pieces for each paragraph it has to wrap, and goes
 * down to single characters for a piece too wide for a line. pieces moves the stored iterator
 * although it is const, so two threads must not share one breaker; lineBreaker gives each thread
 * its own.
 */
#include "LineBreak.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include "Utf8.hpp"

namespace platform {

struct LineBreaker::Iterator {
  std::unique_ptr<icu::BreakIterator> icu;
};

namespace {

// wrap measures through this as well, so "ab " fits wherever "ab" does.
std::string_view trimEnd(std::string_view s) {
  constexpr std::string_view ideographicSpace = "\u3000";
  while (true) {
    if (s.ends_with(' ') || s.ends_with('\t')) s.remove_suffix(1);
    else if (s.ends_with(ideographicSpace)) s.remove_suffix(ideographicSpace.size());
    else return s;
  }
}

}  // namespace

LineBreaker::LineBreaker(const std::vector<std::string>& locales) : iterator_(std::make_unique<Iterator>()) {
  for (const std::string& name : locales) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale(name.c_str()), status));
    if (U_SUCCESS(status) && it) {
      iterator_->icu = std::move(it);
      locale_ = name;
      return;
    }
  }
}

LineBreaker::~LineBreaker() = default;

std::vector<std::string> LineBreaker::pieces(std::string_view paragraph) const {
  std::vector<std::size_t> cuts;
  if (icu::BreakIterator* it = iterator_->icu.get()) {
    UErrorCode status = U_ZERO_ERROR;
    // Over UTF-8 the iterator's positions are byte offsets into the paragraph.
    UText* text = utext_openUTF8(nullptr, paragraph.data(), static_cast<int64_t>(paragraph.size()), &status);
    if (U_SUCCESS(status)) it->setText(text, status);
    if (U_SUCCESS(status))
      for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next())
        cuts.push_back(static_cast<std::size_t>(at));
    // The iterator's copy of the text is shallow; it is not read again before the next setText.
    utext_close(text);
    // A failure halfway drops the cuts already found, so the character fallback below handles the
    // whole paragraph.
    if (U_FAILURE(status)) cuts.clear();
  }
  if (cuts.empty()) {
    std::size_t at = 0;
    for (const std::string& ch : utf8::split(paragraph)) cuts.push_back(at += ch.size());
  }
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Skipping these keeps every piece nonempty, which front() below relies on.
    if (cut <= from || cut > paragraph.size()) continue;
    std::string piece(paragraph.substr(from, cut - from));
    if (!out.empty() && utf8::noLineStart(utf8::split(piece).front()))
      out.back() += piece;
    else
      out.push_back(std::move(piece));
    from = cut;
  }
  if (from < paragraph.size()) out.emplace_back(paragraph.substr(from));
  return out;
}

std::vector<std::string> LineBreaker::wrap(std::string_view text, float width, const Measure& measure) const {
  std::vector<std::string> lines;
  auto fits = [&](std::string_view s) { return measure(trimEnd(s)) <= width; };
  auto end = [&](std::string& line) {
    lines.emplace_back(trimEnd(line));
    line.clear();
  };
  std::size_t from = 0;
  while (true) {
    const std::size_t newline = text.find('\n', from);
    const std::string_view paragraph = text.substr(from, newline == std::string_view::npos ? newline : newline - from);
    // Without a width the paragraph is kept as it is, trailing spaces included.
    if (width <= 0) {
      lines.emplace_back(paragraph);
    } else {
      std::string line;
      for (const std::string& piece : pieces(paragraph)) {
        if (fits(line + piece)) {
          line += piece;
          continue;
        }
        if (!line.empty()) end(line);
        if (fits(piece)) {
          line = piece;
          continue;
        }
        // The line is empty here. At width 5 with each character 1 wide, "abcdefg" ends the line
        // "abcde" and leaves "fg" in `line`, where the next piece may still join it.
        for (const std::string& ch : utf8::split(piece)) {
          if (!line.empty() && !utf8::noLineStart(ch) && !fits(line + ch)) end(line);
          line += ch;
        }
      }
      // Runs even when the line is empty, so "a\n" gives "a" and then an empty line.
      end(line);
    }
    if (newline == std::string_view::npos) break;
    from = newline + 1;
  }
  return lines;
}

const LineBreaker& lineBreaker() {
  thread_local const LineBreaker breaker;
  return breaker;
}

}  // namespace platform
