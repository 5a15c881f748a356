#pragma once
// Programming errors (a missing required argument and its kin) stop with a fixed message.
#include <stdexcept>
#include <string>

namespace game {

struct ProgrammingError : std::logic_error {
  using std::logic_error::logic_error;
};

[[noreturn]] inline void fatal(const std::string& message) { throw ProgrammingError(message); }

}  // namespace game
