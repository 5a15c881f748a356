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
  // leaves either the old or the new content; the folder is synced after the rename. Something
  // other than a file where the file should be (a folder, a pipe) is moved aside as NAME.bad
  // first. Returns false on any failure. `synced` false leaves out the syncs (the file and the
  // folder) for what only lives until the next start, such as the temporary folder, which the
  // start empties: those writes return at once rather than after the disk.
  static bool writeAtomic(const std::filesystem::path& file, std::string_view text, bool ownerOnly = false,
                          bool synced = true);
  // Appends one piece of text to a file (made when missing), never through a link.
  static bool append(const std::filesystem::path& file, std::string_view text);
  // A regular file's content; nothing for a link, a folder, a pipe or a file that cannot be read.
  static std::optional<std::string> read(const std::filesystem::path& file);
  // Removes what interrupted atomic writes left in `folder` and its subfolders (NAME.tmp-PID-N of
  // processes no longer running). Returns how many were removed.
  static int removeStaleTemporaries(const std::filesystem::path& folder);

 private:
  std::filesystem::path documents_, temporary_, resource_;
};

}  // namespace platform
