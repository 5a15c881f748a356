/*
 * Obtains the key for the video proofs, then mints and checks proofs with it. key() takes the
 * configured value first, then the key file, then the store. proofFor() is the one place a proof
 * is derived: returnLink() puts its result into the link and genuine() derives it again to
 * compare. No proof is kept per session, so a changed key makes links handed out earlier fail.
 */
#include "server/VideoProof.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/Crypto.hpp"
#include "server/Server.hpp"
#include "server/Store.hpp"

namespace server::video {
namespace {

namespace fs = std::filesystem;

// The solt: the first half of the keyed digest, 128 bits as hex.
constexpr std::size_t kSoltDigits = 32;

std::string readKey(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A failed open sets failbit without eofbit and ends here; a readable file holding nothing but
  // line ends reaches the empty check instead.
  if (!in.good() && !in.eof()) throw std::runtime_error(file.string() + ": the video key cannot be read");
  if (text.empty()) throw std::runtime_error(file.string() + ": the video key file is empty");
  return text;
}

// Writes a fresh key beside the file and links it into place, so that two servers starting
// together end up with the same whole key, and no one but the owner can read it.
void makeKey(const fs::path& file) {
  std::error_code ec;
  if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
  const fs::path part = file.string() + ".new-" + platform::crypto::randomHex(8);
  // O_EXCL refuses a name already taken, and passing the mode at creation leaves no moment when
  // others could open the key.
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(file.string() + ": cannot make the video key: " + std::strerror(errno));
  const std::string text = platform::crypto::randomHex(32) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // Unlike rename(), link() does not replace an existing file. If another server linked its key
  // first, EEXIST counts as success and key() reads that server's key.
  const bool linked = written && (::link(part.c_str(), file.c_str()) == 0 || errno == EEXIST);
  // Kept before unlink(), which may overwrite errno.
  const int why = errno;
  ::unlink(part.c_str());
  if (!linked) throw std::runtime_error(file.string() + ": cannot make the video key: " + std::strerror(why));
}

}  // namespace

bool wellFormedSession(std::string_view session) {
  return !session.empty() && session.size() <= kMaxSession &&
         session.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string_view::npos;
}

std::string key(const Config& config, Store& store) {
  if (!config.video_key.empty()) return config.video_key;
  const fs::path& file = config.video_key_file;
  if (file.empty()) return store.videoKey(platform::crypto::randomHex(32));
  struct stat seen {};
  // lstat() does not follow symbolic links, so a link standing in for the key file is refused as
  // not regular.
  if (::lstat(file.c_str(), &seen) != 0) makeKey(file);
  else if (!S_ISREG(seen.st_mode)) throw std::runtime_error(file.string() + ": the video key is not a plain file");
  else if (seen.st_mode & 077) throw std::runtime_error(file.string() + ": the video key may be read by others; make it 0600");
  return readKey(file);
}

Proof proofFor(std::string_view key, std::string_view session) {
  // For the session "abc1234" the hash below covers 39 characters: the 7 of the session, then the
  // solt's 32 hex digits.
  std::string solt = platform::crypto::hmacSha256Hex(key, session).substr(0, kSoltDigits);
  std::string hash = platform::crypto::sha256Hex(std::string(session) + solt);
  return {std::move(solt), std::move(hash)};
}

bool genuine(std::string_view key, std::string_view session, std::string_view solt, std::string_view hash) {
  // Bounds the length before any digest is computed.
  if (!wellFormedSession(session)) return false;
  const Proof minted = proofFor(key, session);
  // Both compared whole, so the time taken tells nothing of where a guess went wrong.
  const bool soltMatches = platform::crypto::sameSecret(minted.solt, solt);
  const bool hashMatches = platform::crypto::sameSecret(minted.hash, hash);
  return soltMatches && hashMatches;
}

// The session is inserted without URL escaping; one that passes wellFormedSession() needs none.
std::string returnLink(std::string_view key, std::string_view session) {
  const Proof p = proofFor(key, session);
  return "solvane://reward?session=" + std::string(session) + "&solt=" + p.solt + "&hash=" + p.hash;
}

}  // namespace server::video
