/*
 * Builds paths from outside names and reads and writes files through POSIX calls that do not
 * follow a link at the file itself. Only resolve checks names; the static calls act on whatever
 * path they are handed. A write fills a temporary file beside its target and renames it into
 * place. The cleanup recognises leftovers by that temporary name, so the format in writeAtomic and
 * the pattern in removeStaleTemporaries must change together.
 */
#include "Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <regex>

namespace platform {

namespace fs = std::filesystem;

Files::Files(fs::path documents, fs::path temporary, fs::path resource)
    : documents_(std::move(documents)), temporary_(std::move(temporary)), resource_(std::move(resource)) {}

const fs::path& Files::dir(Base base) const {
  switch (base) {
    case Base::Documents: return documents_;
    case Base::Temporary: return temporary_;
    case Base::Resource: return resource_;
  }
  return documents_;
}

bool Files::safeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  return true;
}

std::optional<fs::path> Files::resolve(Base base, std::string_view relative) const {
  if (relative.empty() || relative.front() == '/') return std::nullopt;
  fs::path out = dir(base);
  std::size_t start = 0;
  // With <=, a trailing slash yields one last empty segment, which safeName refuses: "deal/" gives
  // "deal", then "", then nothing.
  while (start <= relative.size()) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    const std::string_view part = relative.substr(start, slash - start);
    if (!safeName(part)) return std::nullopt;
    out /= std::string(part);
    start = slash + 1;
  }
  return out;
}

namespace {

// A write may take fewer bytes than asked, so this goes on from where the last one stopped. Empty
// text succeeds without a write.
bool writeAll(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Moves an entry that is neither a file nor absent out of the way, as NAME.bad (NAME.bad-2, …).
bool clearTheWay(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(file, ec);
  // A link counts as fine here: the rename in writeAtomic replaces it, while append refuses it at
  // open. A failed status check also passes, leaving the caller's own open or rename to report the
  // trouble.
  if (ec || !fs::exists(st) || fs::is_regular_file(st) || fs::is_symlink(st)) return true;
  for (int n = 1; n < 100; ++n) {
    const fs::path aside = file.string() + (n == 1 ? ".bad" : ".bad-" + std::to_string(n));
    // Taken names are skipped, so earlier set-aside entries survive; after NAME.bad-99 the
    // caller's write fails.
    if (fs::exists(fs::symlink_status(aside, ec))) continue;
    fs::rename(file, aside, ec);
    return !ec;
  }
  return false;
}

// Makes the rename itself durable. It reports nothing, since the new content is already in place
// by then. A bare file name has an empty parent, hence ".".
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool Files::writeAtomic(const fs::path& file, std::string_view text, bool ownerOnly, bool synced) {
  static std::atomic<unsigned> counter{0};
  if (!clearTheWay(file)) return false;
  // The temporary must be in the target's folder, because a rename cannot cross file systems.
  // Process id and counter keep simultaneous writes apart.
  const fs::path tmp = file.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // A fresh name of our own: never an entry (or a link) someone put there.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text);
  // The content must reach the disk before the rename, or a power cut could leave the new name on
  // incomplete data.
  ok = ok && (!synced || ::fsync(fd) == 0);
  // Close comes first in the condition so that the descriptor is closed even when the write
  // failed.
  ok = ::close(fd) == 0 && ok;
  // A rename replaces a link itself, never what it points at.
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  else if (synced) syncFolder(file.parent_path());
  return ok;
}

// Unlike writeAtomic, this syncs nothing, and a failure midway can leave part of the text in the
// file.
bool Files::append(const fs::path& file, std::string_view text) {
  if (!clearTheWay(file)) return false;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, text);
  return ::close(fd) == 0 && ok;
}

std::optional<std::string> Files::read(const fs::path& file) {
  // Not through a link, and never blocking on a pipe.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Checks the opened descriptor rather than the path, so the entry cannot change between check
  // and read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

int Files::removeStaleTemporaries(const fs::path& folder) {
  // At most nine digits, so the process id fits the conversions below.
  static const std::regex kTemporary(R"(.*\.tmp-(\d{1,9})-\d+)");
  int removed = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    std::smatch m;
    const std::string name = it->path().filename().string();
    if (!std::regex_match(name, m, kTemporary)) continue;
    // Signal 0 below sends nothing and only asks whether the process exists; EPERM means it does,
    // under another user.
    const long pid = std::stol(m[1].str());
    // A write of a running process (another window of the game) is left alone.
    if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
    std::error_code gone;
    if (fs::remove(it->path(), gone)) ++removed;
  }
  return removed;
}

}  // namespace platform
