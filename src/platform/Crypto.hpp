#pragma once
// Digests and keyed digests as lower-case hex, and random bytes from the system's generator.
#include <string>
#include <string_view>

namespace platform::crypto {

std::string sha1Hex(std::string_view data);
std::string sha256Hex(std::string_view data);
// HMAC-SHA256 of `data` under `key`.
std::string hmacSha256Hex(std::string_view key, std::string_view data);
// `bytes` random bytes from the operating system's generator, as they come and as lower-case hex.
std::string randomBytes(std::size_t bytes);
std::string randomHex(std::size_t bytes);
// Whether two texts are equal, taking as long wherever they differ (for secrets and proofs).
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace platform::crypto
