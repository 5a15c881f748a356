#pragma once
// What the reader remembers of the lines it showed: the backlog of this run (the last lines,
// speaker and text, for reading back) and which story rows were ever read (for skipping them),
// kept in "read_lines.json" in the documents folder.
#include <cstddef>
#include <deque>
#include <set>
#include <string>

namespace game {

class library;

class backlog_model {
 public:
  static constexpr std::size_t kKept = 200;
  struct Line {
    std::string name, text;
  };
  // Adds a line shown; the oldest goes once more than kKept are kept.
  void add(std::string name, std::string text);
  const std::deque<Line>& lines() const { return lines_; }

 private:
  std::deque<Line> lines_;
};

class read_lines_model {
 public:
  static constexpr const char* kFile = "read_lines.json";
  explicit read_lines_model(library& lib) : lib_(lib) {}
  bool read(long long rowId);
  // Remembers a row as read; `save` writes what was added. The file is rewritten whole, so it is
  // saved when a reading is left or the game goes to the background, not at every line.
  void mark(long long rowId);
  void save();

 private:
  // Reads the file once; a damaged one is kept aside and the reader starts from nothing read.
  void load();
  library& lib_;
  bool loaded_ = false;
  bool changed_ = false;  // rows marked since the last save
  std::set<long long> rows_;
};

}  // namespace game
