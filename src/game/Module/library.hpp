#pragma once
// The library: text files under the three base directories, and the loading modal.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "Module/network.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/Files.hpp"

namespace platform {
class Runtime;
}

namespace game {

class Print;
struct Config;
using platform::Base;

class library {
 public:
  library(platform::Runtime& rt, Print& print, const Config& config);

  // Replaces the file's content atomically (nothing is written when it holds the text already);
  // makes the folders of the path when the first try fails. 0 on success, -1 on failure
  // (reported on the debug output).
  int writeText(const std::string& name, const std::string& text, Base base = Base::Documents, bool ownerOnly = false);
  std::optional<std::string> readText(const std::string& name, Base base = Base::Documents);
  // Keeps a damaged or replaced file's text beside it as NAME + suffix (NAME + suffix + "-2", …
  // when that is taken), so no earlier copy is overwritten. The name of the copy, or "" when it
  // could not be written.
  std::string keepAside(const std::string& name, const std::string& text, const std::string& suffix = ".bad",
                        bool ownerOnly = false);
  void createDirectory(const std::string& dirName, Base base = Base::Documents);
  bool existsDirectory(const std::string& dirName, Base base = Base::Documents);
  void deleteDocument(const std::string& docName, const std::string& folder = {});
  void cleanDirectory(const std::string& dirName, Base base = Base::Documents);

  // Fetches `url` once into the temporary directory under `name`; `done` hears whether the file
  // is there. Callers asking while that fetch runs wait for it.
  void checkDownload(const std::string& url, const std::string& name, std::function<void(bool present)> done);
  // Fetches an "http://" or "https://" address once into the documents subfolder under the
  // address's base name; `done` runs once, when the file is there or the fetch has ended for
  // good without it. Any other address counts as present.
  void checkDownload2(const std::string& url, std::function<void()> done, const std::string& subfolder = {});

  void showModal();
  void hideModal();
  bool modalShowing() const { return loadingModalGroup_ != nullptr; }
  const std::shared_ptr<platform::Group>& loadingModalGroup() const { return loadingModalGroup_; }

 private:
  void forgetModal();
  // One download of `url` into `file` at a time; callers asking while it runs wait for it. A
  // transport failure is tried again under the request layer's limits; an answer other than 200
  // ends it without the file.
  void fetchOnce(const std::string& url, const std::filesystem::path& file, std::function<void(bool)> done);
  void sendFetch(const std::string& key, const std::string& url, const std::filesystem::path& file);
  struct Download {
    std::vector<std::function<void(bool)>> waiting;
    TransportBackoff transport;
    platform::Connection retry;
  };
  platform::Runtime& rt_;
  Print& print_;
  const Config& config_;
  std::map<std::string, Download> downloading_;
  std::shared_ptr<platform::Group> loadingModalGroup_;
  std::shared_ptr<platform::Spinner> spinner_;
  platform::Connections modalTweens_;  // the modal's growing and fading; they end with it
  bool hiding_ = false;
};

}  // namespace game
