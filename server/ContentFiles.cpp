#include "server/ContentFiles.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {
namespace {

// FNV-1a over the bytes: stable across runs, so a tag a device kept stays good after a restart.
std::string tagOf(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

std::shared_ptr<const ContentFile> load(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.is_open() || in.bad()) throw std::runtime_error("content unavailable: " + file.filename().string());
  auto loaded = std::make_shared<ContentFile>();
  loaded->bytes = std::move(bytes).str();
  loaded->etag = tagOf(loaded->bytes);
  return loaded;
}

}  // namespace

std::shared_ptr<const ContentFile> ContentFiles::get(const std::filesystem::path& relative) const {
  if (root_.empty()) return nullptr;
  const std::string key = relative.generic_string();
  {
    std::lock_guard lock(mutex_);
    if (const auto it = files_.find(key); it != files_.end()) return it->second;
  }
  // Read outside the lock: two first requests may both read, and either copy is the same.
  auto loaded = load(root_ / relative);
  if (!loaded) return nullptr;
  std::lock_guard lock(mutex_);
  return files_.try_emplace(key, std::move(loaded)).first->second;
}

}  // namespace server
