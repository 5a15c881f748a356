#include "Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>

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

bool Files::writeAtomic(const fs::path& file, std::string_view text, bool ownerOnly) {
  static std::atomic<unsigned> counter{0};
  const fs::path tmp = file.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

std::optional<std::string> Files::read(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace platform
