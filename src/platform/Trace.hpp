#pragma once
// The run's trace: one stable line per scene change, overlay, alert, analytics event or
// server call, on standard output when enabled.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {

class Trace {
 public:
  void enable(std::ostream& out) { out_ = &out; }
  void disable() { out_ = nullptr; }
  bool enabled() const { return out_ != nullptr; }
  void line(const std::string& text) const {
    if (out_) *out_ << text << '\n' << std::flush;
  }
  // A text as a JSON string literal, so every line stays one line.
  static std::string quote(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

 private:
  std::ostream* out_ = nullptr;
};

}  // namespace platform
