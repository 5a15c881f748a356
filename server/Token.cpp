/*
 * Makes account tokens and checks a presented one by hashing it again and comparing digests, never
 * the tokens themselves.
 */
#include "server/Token.hpp"

#include "platform/Crypto.hpp"

namespace server::token {

std::string generate() { return platform::crypto::randomHex(32); }

std::string hash(std::string_view token) { return platform::crypto::sha256Hex(token); }

bool matches(std::string_view token, std::string_view storedHash) {
  return platform::crypto::sameSecret(hash(token), storedHash);
}

}  // namespace server::token
