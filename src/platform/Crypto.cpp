/*
 * Wraps OpenSSL's digest, HMAC and random calls and turns their results into lower-case hex
 * through one shared helper. A call that reports failure throws std::runtime_error, so no partial
 * result is returned.
 */
#include "Crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace platform::crypto {

namespace {
std::string hex(const unsigned char* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, two digits a byte: 0x3A gives "3a".
    out += digits[p[i] >> 4];
    out += digits[p[i] & 0xF];
  }
  return out;
}

std::string digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1) throw std::runtime_error("digest failed");
  // OpenSSL sets len to the digest's real size, so the unused rest of the buffer stays out: 32
  // bytes of SHA-256 give 64 digits.
  return hex(out, len);
}
}  // namespace

std::string sha1Hex(std::string_view data) { return digest(EVP_sha1(), data); }
std::string sha256Hex(std::string_view data) { return digest(EVP_sha256(), data); }

std::string hmacSha256Hex(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), out, &len))
    throw std::runtime_error("hmac failed");
  return hex(out, len);
}

std::string randomBytes(std::size_t bytes) {
  std::string buf(bytes, '\0');
  // Zero bytes skip the generator and give an empty string.
  if (bytes && RAND_bytes(reinterpret_cast<unsigned char*>(buf.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no random bytes");
  return buf;
}

std::string randomHex(std::size_t bytes) {
  const std::string buf = randomBytes(bytes);
  return hex(reinterpret_cast<const unsigned char*>(buf.data()), buf.size());
}

bool sameSecret(std::string_view a, std::string_view b) {
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform::crypto
