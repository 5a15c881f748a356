#pragma once
// The three base directories and safe, atomic file access under them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Base { Documents, Temporary, Resource };

class Files {
 public:
  Files(std::filesystem::path documents, std::filesystem::path temporary, std::filesystem::path resource);

  const std::filesystem::path& dir(Base base) const;

  // Whether a name that came from outside (a server answer, an address) can be one file name:
  // not empty, no separators, not "." or "..", no control bytes.
  static bool safeName(std::string_view name);
  // Joins a relative path made of safe names ("deal/abc.txt") to a base; nothing when any
  // segment is unsafe or the path is absolute. Every outside name goes through here.
  std::optional<std::filesystem::path> resolve(Base base, std::string_view relative) const;

  // Replaces the file's content through a temporary file beside it and a rename, so a crash
  // leaves either the old or the new content. Returns false on any failure.
  static bool writeAtomic(const std::filesystem::path& file, std::string_view text, bool ownerOnly = false);
  static std::optional<std::string> read(const std::filesystem::path& file);

 private:
  std::filesystem::path documents_, temporary_, resource_;
};

}  // namespace platform
