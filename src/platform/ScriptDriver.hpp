#pragma once
// Plays a scripted session on the headless backend: one command a line (wait, tap, tapvalue,
// alert, type, suspend, resume, shot, expect-scene, expect-alert, repeat … end, until-scene).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Runtime;
class Headless;

class ScriptDriver {
 public:
  ScriptDriver(Runtime& rt, Headless& headless) : rt_(rt), headless_(headless) {}

  // Parses the whole script first; returns an error naming the line, or nothing.
  std::optional<std::string> load(const std::string& text, const std::string& sourceName = "script");
  // Runs the loaded script; returns an error naming the line, or nothing when it ran through.
  std::optional<std::string> run();

 private:
  struct Command {
    int line = 0;
    std::string op;
    std::vector<std::string> args;
    std::vector<Command> body;  // for repeat
  };
  std::optional<std::string> runBlock(const std::vector<Command>& block, bool& leave);
  std::optional<std::string> exec(const Command& c);
  std::string where(const Command& c) const;
  bool sceneShows(const std::string& name) const;

  Runtime& rt_;
  Headless& headless_;
  std::string source_;
  std::vector<Command> program_;
};

}  // namespace platform
