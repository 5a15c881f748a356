#pragma once
// Plays a scripted session: one command a line (wait, tap, drag, tapvalue, alert, type, suspend,
// resume, shot, expect-scene, expect-alert, repeat … end, until-scene, until-file, kill, key,
// wheel), on the headless backend in virtual time or in the window in real time.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Runtime;

// What a script needs from the backend it runs on: time passing, and pictures of the screen.
class ScriptHost {
 public:
  // Runs frames for `ms` (virtual time headless, real time in the window) or until exit.
  virtual void advance(double ms) = 0;
  // Saves the screen as PNG (or JPG by its name).
  virtual bool screenshot(const std::filesystem::path& file) = 0;

 protected:
  ~ScriptHost() = default;
};

class ScriptDriver {
 public:
  ScriptDriver(Runtime& rt, ScriptHost& host) : rt_(rt), host_(host) {}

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
  ScriptHost& host_;
  std::string source_;
  std::vector<Command> program_;
};

}  // namespace platform
