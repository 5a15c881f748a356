#include "ScriptDriver.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "Runtime.hpp"
#include "Utf8.hpp"

namespace platform {

namespace {
std::vector<std::string> words(const std::string& line, std::size_t maxWords) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    if (out.size() + 1 == maxWords) {
      std::string rest = line.substr(i);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
      out.push_back(rest);
      break;
    }
    std::size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

struct Arity {
  const char* op;
  std::size_t args;  // the last argument takes the rest of the line
};
constexpr Arity kCommands[] = {
    {"wait", 1},         {"tap", 2},          {"drag", 4},         {"tapvalue", 1},  {"tapvalue?", 1}, {"alert", 1},
    {"alert?", 1},       {"type", 2},         {"suspend", 0},      {"resume", 0},    {"shot", 1},
    {"expect-scene", 1}, {"expect-alert", 1}, {"repeat", 1},       {"end", 0},       {"until-scene", 1},
    {"until-file", 1},   {"kill", 0},         {"key", 1},          {"wheel", 1},
};

constexpr int kDragFrames = 10;
// Whether a file matching `pattern` (a path under `base` whose last part may hold one "*") is there.
bool fileThere(const std::filesystem::path& base, const std::string& pattern) {
  namespace fs = std::filesystem;
  const fs::path wanted(pattern);
  const std::string name = wanted.filename().string();
  const auto star = name.find('*');
  std::error_code ec;
  if (star == std::string::npos) return fs::is_regular_file(base / wanted, ec);
  const std::string head = name.substr(0, star), tail = name.substr(star + 1);
  for (const auto& entry : fs::directory_iterator(base / wanted.parent_path(), ec)) {
    const std::string found = entry.path().filename().string();
    if (entry.is_regular_file(ec) && found.size() >= head.size() + tail.size() && found.starts_with(head) &&
        found.ends_with(tail))
      return true;
  }
  return false;
}

bool number(const std::string& s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}
}  // namespace

std::string ScriptDriver::where(const Command& c) const { return source_ + ":" + std::to_string(c.line) + ": "; }

std::optional<std::string> ScriptDriver::load(const std::string& text, const std::string& sourceName) {
  source_ = sourceName;
  program_.clear();
  std::vector<std::vector<Command>*> stack{&program_};
  std::vector<int> repeatLines;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const auto first = words(raw, 2);
    if (first.empty() || first[0][0] == '#') continue;
    const std::string prefix = source_ + ":" + std::to_string(lineNo) + ": ";
    const Arity* arity = nullptr;
    for (const Arity& a : kCommands)
      if (first[0] == a.op) arity = &a;
    if (!arity) return prefix + "unknown command \"" + first[0] + "\"";
    auto all = words(raw, arity->args + 1);
    Command c{lineNo, all[0], {all.begin() + 1, all.end()}, {}};
    if (c.args.size() != arity->args)
      return prefix + c.op + " takes " + std::to_string(arity->args) + " argument(s)";
    double n = 0;
    if ((c.op == "wait" || c.op == "wheel" || c.op == "repeat" || c.op == "alert" || c.op == "alert?") && !number(c.args[0], n))
      return prefix + c.op + ": not a number: " + c.args[0];
    if ((c.op == "tap" || c.op == "drag") &&
        std::any_of(c.args.begin(), c.args.end(), [&](const std::string& a) { return !number(a, n); }))
      return prefix + c.op + ": coordinates must be numbers";
    if ((c.op == "until-scene" || c.op == "until-file") && stack.size() == 1) return prefix + c.op + " outside repeat";
    if (c.op == "end") {
      if (stack.size() == 1) return prefix + "end without repeat";
      stack.pop_back();
      repeatLines.pop_back();
      continue;
    }
    stack.back()->push_back(std::move(c));
    if (stack.back()->back().op == "repeat") {
      stack.push_back(&stack.back()->back().body);
      repeatLines.push_back(lineNo);
    }
  }
  if (stack.size() > 1) return source_ + ":" + std::to_string(repeatLines.back()) + ": repeat without end";
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::run() {
  bool leave = false;
  return runBlock(program_, leave);
}

bool ScriptDriver::sceneShows(const std::string& name) const {
  return rt_.scenes.currentName() == name || rt_.scenes.overlayName() == name;
}

std::optional<std::string> ScriptDriver::runBlock(const std::vector<Command>& block, bool& leave) {
  for (const Command& c : block) {
    if (rt_.exitRequested()) return std::nullopt;
    if (c.op == "until-scene" || c.op == "until-file") {
      if (c.op == "until-scene" ? sceneShows(c.args[0]) : fileThere(rt_.settings().documents, c.args[0])) {
        leave = true;
        return std::nullopt;
      }
      continue;
    }
    if (c.op == "repeat") {
      const long times = std::stol(c.args[0]);
      for (long i = 0; i < times; ++i) {
        bool done = false;
        if (auto err = runBlock(c.body, done)) return err;
        if (done) break;
      }
      continue;
    }
    if (auto err = exec(c)) return err;
  }
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::exec(const Command& c) {
  const std::string& op = c.op;
  if (op == "wait") {
    host_.advance(std::stod(c.args[0]));
  } else if (op == "tap") {
    if (rt_.native.alertOpen()) return where(c) + "tap: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    const float x = std::stof(c.args[0]), y = std::stof(c.args[1]);
    const bool down = rt_.pointerDown(x, y);
    const bool up = rt_.pointerUp(x, y);
    if (!down && !up) return where(c) + "tap " + c.args[0] + " " + c.args[1] + " hit nothing";
  } else if (op == "drag") {
    if (rt_.native.alertOpen()) return where(c) + "drag: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    const float x0 = std::stof(c.args[0]), y0 = std::stof(c.args[1]), x1 = std::stof(c.args[2]), y1 = std::stof(c.args[3]);
    // A finger's move: pressed, carried over kDragFrames frames, lifted at the end.
    if (!rt_.pointerDown(x0, y0)) return where(c) + "drag from " + c.args[0] + " " + c.args[1] + " hit nothing";
    for (int i = 1; i <= kDragFrames; ++i) {
      host_.advance(1000.0 / 60);
      const float t = static_cast<float>(i) / kDragFrames;
      rt_.pointerMove(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    }
    rt_.pointerUp(x1, y1);
  } else if (op == "tapvalue" || op == "tapvalue?") {
    const bool optional = op.back() == '?';
    if (rt_.native.alertOpen()) {
      if (optional) return std::nullopt;
      return where(c) + "tapvalue: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    }
    // The native layer lies over the stage, so its controls are found first.
    auto obj = findByValue(rt_.native.layer(), c.args[0]);
    if (!obj) obj = findByValue(rt_.display.stagePtr(), c.args[0]);
    if (!obj) return optional ? std::nullopt : std::optional(where(c) + "no control carrying \"" + c.args[0] + "\"");
    const Bounds b = obj->contentBounds();
    const float x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    rt_.pointerDown(x, y);
    rt_.pointerUp(x, y);
  } else if (op == "key") {
    rt_.keyDown(c.args[0]);
  } else if (op == "wheel") {
    rt_.wheel(std::stof(c.args[0]));
  } else if (op == "alert" || op == "alert?") {
    const int n = std::stoi(c.args[0]);
    if (!rt_.native.alertOpen()) return op == "alert?" ? std::nullopt : std::optional(where(c) + "no alert is open");
    if (!rt_.native.answerAlert(n))
      return where(c) + "alert \"" + rt_.native.topAlertTitle() + "\" has no button " + c.args[0];
  } else if (op == "type") {
    if (rt_.native.alertOpen()) return where(c) + "type: an alert is open (\"" + rt_.native.topAlertTitle() + "\")";
    auto field = rt_.native.findTextField(c.args[0]);
    if (!field) return where(c) + "no text field carrying \"" + c.args[0] + "\"";
    // Like a player: editing begins, what the field held is deleted, the text goes in one
    // character at a time, then editing ends. The game may take the field away or end its
    // editing from a listener at any point.
    rt_.native.focusTextField(field.get());
    while (field->focused() && !field->text().empty()) field->deleteBackward();
    for (const std::string& ch : utf8::split(c.args[1])) {
      if (!field->focused()) break;
      field->insertText(ch);
    }
    if (field->focused()) rt_.native.focusTextField(nullptr);
  } else if (op == "kill") {
    // The process ends at once, as killed from outside: nothing is saved or closed. Only what the
    // trace printed so far is flushed, so that the run can still be read.
    std::cout.flush();
    std::fflush(nullptr);
    std::raise(SIGKILL);
  } else if (op == "suspend") {
    rt_.suspend();
  } else if (op == "resume") {
    rt_.resume();
  } else if (op == "shot") {
    if (!host_.screenshot(c.args[0])) return where(c) + "cannot write " + c.args[0];
  } else if (op == "expect-scene") {
    if (!sceneShows(c.args[0]))
      return where(c) + "expected scene " + c.args[0] + ", showing " +
             (rt_.scenes.currentName().empty() ? "none" : rt_.scenes.currentName());
  } else if (op == "expect-alert") {
    if (!rt_.native.alertOpen()) return where(c) + "expected alert \"" + c.args[0] + "\", none is open";
    if (rt_.native.topAlertTitle() != c.args[0])
      return where(c) + "expected alert \"" + c.args[0] + "\", showing \"" + rt_.native.topAlertTitle() + "\"";
  }
  return std::nullopt;
}

}  // namespace platform
