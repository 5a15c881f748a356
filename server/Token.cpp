#include "server/Token.hpp"

#include <openssl/crypto.h>

#include "platform/Crypto.hpp"

namespace server::token {

std::string generate() { return platform::crypto::randomHex(32); }

std::string hash(std::string_view token) { return platform::crypto::sha256Hex(token); }

bool matches(std::string_view token, std::string_view storedHash) {
  const std::string presented = hash(token);
  return storedHash.size() == presented.size() &&
         CRYPTO_memcmp(presented.data(), storedHash.data(), presented.size()) == 0;
}

}  // namespace server::token
