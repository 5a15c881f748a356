#pragma once
// The browser video's proof. The watch page hands the game a return link carrying a solt and
// hash = SHA-256(session + solt); the solt is the server's keyed digest of the session, so only
// the server can mint one, and the game's verify call lets the server check it before a reward.
#include <filesystem>
#include <string>
#include <string_view>

namespace server {

struct Config;
class Store;

namespace video {

// The longest session the server accepts; the game makes 7 characters.
inline constexpr std::size_t kMaxSession = 32;

// A session of 1 to kMaxSession lower-case letters and digits.
bool wellFormedSession(std::string_view session);

// The key the solts are minted with: the config's `video_key`; else the one kept in its
// `video_key_file`, made there (32 random bytes as hex, mode 0600) at first start; else the one
// the database keeps, made likewise. Throws std::runtime_error when the file cannot be had or
// others may read it.
std::string key(const Config& config, Store& store);

struct Proof {
  std::string solt, hash;
};
Proof proofFor(std::string_view key, std::string_view session);

// Whether solt and hash are the proof minted for the session (compared in constant time).
bool genuine(std::string_view key, std::string_view session, std::string_view solt, std::string_view hash);

// The return link the watch page offers once the video has played.
std::string returnLink(std::string_view key, std::string_view session);

}  // namespace video
}  // namespace server
