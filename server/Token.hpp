#pragma once
// Account tokens: 256-bit random values handed to the game once; the store keeps only their
// SHA-256, so a copy of the database cannot log anyone in.
#include <cstddef>
#include <string>
#include <string_view>

namespace server::token {

inline constexpr std::size_t kHexDigits = 64;

// A fresh token as 64 lower-case hex digits.
std::string generate();

// SHA-256 of the token as 64 lower-case hex digits.
std::string hash(std::string_view token);

// Whether the token hashes to storedHash, compared in constant time.
bool matches(std::string_view token, std::string_view storedHash);

}  // namespace server::token
