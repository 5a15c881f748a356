#pragma once
// The content directory held in memory: its files do not change while the server runs, so each
// is read once, on first use, and served from memory with a tag that names its bytes.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace server {

struct ContentFile {
  std::string bytes;
  std::string etag;  // a quoted digest of the bytes, for If-None-Match
};

class ContentFiles {
 public:
  explicit ContentFiles(std::filesystem::path root) : root_(std::move(root)) {}

  // The file at a path under the root; null when there is none (asked again next time, since
  // the directory may be filled after the start). Throws when the file cannot be read.
  std::shared_ptr<const ContentFile> get(const std::filesystem::path& relative) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const ContentFile>, std::less<>> files_;
};

}  // namespace server
