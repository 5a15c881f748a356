#pragma once
// Where the platform's own diagnostics go (the game points it at its debug output).
#include <functional>
#include <string>

namespace platform {

class Log {
 public:
  using Sink = std::function<void(const std::string&)>;
  void setSink(Sink sink) { sink_ = std::move(sink); }
  void line(const std::string& text) const {
    if (sink_) sink_(text);
  }

 private:
  Sink sink_;
};

}  // namespace platform
