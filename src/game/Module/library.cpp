/*
 * Reads, writes and deletes text files, downloads files by address and runs the loading modal.
 * File methods pass the name through rt_.files.resolve first and stop when it yields no path. Both
 * download checks end in fetchOnce, which keeps one entry in downloading_ for each pair of address
 * and target; sendFetch refills that entry after transport failures and answers the waiting
 * callbacks when it is done. The modal lives in loadingModalGroup_: showModal builds it, hideModal
 * fades it, and forgetModal drops the group, spinner and tweens together.
 */
#include "Module/library.hpp"

#include <filesystem>
#include <system_error>

#include "Module/fatal.hpp"
#include "Module/print.hpp"
#include "main_config.hpp"
#include "platform/Runtime.hpp"

namespace game {

namespace fs = std::filesystem;

library::library(platform::Runtime& rt, Print& print, const Config& config) : rt_(rt), print_(print), config_(config) {}

int library::writeText(const std::string& name, const std::string& text, Base base, bool ownerOnly) {
  auto path = rt_.files.resolve(base, name);
  if (!path) {
    dprint(print_, "writeText: refused name", name);
    return -1;
  }
  // A file that already holds the text is left as it is: a save that changes nothing (the lists
  // normalised at each visit) then costs a read rather than a wait for the disk. Owner-only files
  // are always written, so that their permissions are set each time.
  if (!ownerOnly && platform::Files::read(*path) == text) return 0;
  // The temporary folder is emptied at every start, so its files need not reach the disk.
  const bool synced = base != Base::Temporary;
  if (platform::Files::writeAtomic(*path, text, ownerOnly, synced)) return 0;
  // Make the folders named in the path (runs of letters and digits followed by "/"), then retry.
  std::string folders;
  std::string run;
  // For "save/day1/a.txt" the first slash makes "save" and the second "save/day1". The dot then
  // clears "a", and the trailing "txt" is never used because no slash follows it.
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      run += c;
    } else if (c == '/' && !run.empty()) {
      folders += (folders.empty() ? "" : "/") + run;
      createDirectory(folders, base);
      run.clear();
    } else {
      run.clear();
    }
  }
  if (platform::Files::writeAtomic(*path, text, ownerOnly, synced)) return 0;
  dprint(print_, "writeText: cannot write", name);
  return -1;
}

std::string library::keepAside(const std::string& name, const std::string& text, const std::string& suffix,
                               bool ownerOnly) {
  // With name "a.txt" and suffix ".bad" the tries are "a.txt.bad", "a.txt.bad-2", "a.txt.bad-3"
  // and so on up to 999. The first free name is the only one written: if that write fails the
  // result is empty and no later number is tried.
  for (int n = 1; n < 1000; ++n) {
    const std::string copy = name + suffix + (n == 1 ? "" : "-" + std::to_string(n));
    if (readText(copy) || existsDirectory(copy)) continue;
    return writeText(copy, text, Base::Documents, ownerOnly) == 0 ? copy : std::string();
  }
  return {};
}

std::optional<std::string> library::readText(const std::string& name, Base base) {
  auto path = rt_.files.resolve(base, name);
  if (!path) return std::nullopt;
  return platform::Files::read(*path);
}

void library::createDirectory(const std::string& dirName, Base base) {
  if (dirName.empty()) fatal("Error!: dirName is nil value");
  auto path = rt_.files.resolve(base, dirName);
  if (!path) return;
  std::error_code ec;
  // A failure is not reported here; writeText learns of it when its second write fails.
  fs::create_directories(*path, ec);
}

bool library::existsDirectory(const std::string& dirName, Base base) {
  auto path = rt_.files.resolve(base, dirName);
  std::error_code ec;
  return path && fs::is_directory(*path, ec);
}

void library::deleteDocument(const std::string& docName, const std::string& folder) {
  if (docName.empty()) fatal("Error!: docName is nil value");
  auto path = rt_.files.resolve(Base::Documents, folder.empty() ? docName : folder + "/" + docName);
  std::error_code ec;
  // The regular-file test matters because fs::remove would also take away an empty folder.
  if (path && fs::is_regular_file(*path, ec) && fs::remove(*path, ec)) {
    dprint(print_, "deleteDocument: file removed");
  } else {
    dprint(print_, "deleteDocument: file does not exist");
  }
}

void library::cleanDirectory(const std::string& dirName, Base base) {
  if (dirName.empty()) fatal("Error!: dirName is nil value");
  auto path = rt_.files.resolve(base, dirName);
  std::error_code ec;
  if (!path || !fs::is_directory(*path, ec)) return;
  for (const auto& entry : fs::directory_iterator(*path, ec)) {
    const std::string name = entry.path().filename().string();
    dprint(print_, "Found file: " + name);
    deleteDocument(name, dirName);
  }
}

void library::checkDownload(const std::string& url, const std::string& name, std::function<void(bool)> done) {
  const auto file = rt_.files.resolve(Base::Temporary, name);
  std::error_code ec;
  if (!file) return done(false);
  // A file already there is answered before this method returns, so done may run inside the
  // caller's own call.
  if (fs::exists(*file, ec)) return done(true);
  fetchOnce(url, *file, std::move(done));
}

void library::checkDownload2(const std::string& url, std::function<void()> done, const std::string& subfolder) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return done();
  // Everything after the last slash is the file name, a query string included.
  const std::string baseName = url.substr(url.find_last_of('/') + 1);
  const auto file = rt_.files.resolve(Base::Documents, subfolder.empty() ? baseName : subfolder + "/" + baseName);
  if (!file) {
    // The caller finds no file and the download counts for nothing.
    dprint(print_, "checkDownload2: refused name", baseName);
    return done();
  }
  std::error_code ec;
  if (fs::exists(*file, ec)) return done();
  // The folders must stand before the fetch, because the download goes straight to this path.
  fs::create_directories(file->parent_path(), ec);
  // The presence flag is dropped here, so a caller that needs to know must look for the file
  // itself.
  fetchOnce(url, *file, [done = std::move(done)](bool) { done(); });
}

void library::fetchOnce(const std::string& url, const fs::path& file, std::function<void(bool)> done) {
  // The target is part of the key, so one address fetched into two places makes two downloads,
  // each with its own callers and retries.
  const std::string key = url + '\n' + file.string();
  auto& waiting = downloading_[key].waiting;
  waiting.push_back(std::move(done));
  // Only the caller that finds the list empty sends; later ones just join it, also while a retry
  // is being waited for.
  if (waiting.size() == 1) sendFetch(key, url, file);
}

void library::sendFetch(const std::string& key, const std::string& url, const fs::path& file) {
  platform::HttpRequest req;
  req.url = url;
  req.downloadTo = file;
  rt_.http().send(std::move(req), [this, key, url, file](const platform::HttpResponse& r) {
    Download& d = downloading_[key];
    // A negative status is a transport failure. While the backoff still grants a wait, the entry
    // and its callers stay in place and the same fetch is sent again. Once the budget is spent,
    // next gives nothing and the code below reports the file as absent.
    if (const auto wait = r.status < 0 ? d.transport.next(rt_.bookkeeping) : std::nullopt) {
      d.retry = rt_.timers.performWithDelay(*wait, [this, key, url, file](const platform::Timers::Fired&) {
        sendFetch(key, url, file);
      });
      return;
    }
    std::error_code e;
    // Whatever an unsuccessful answer left at the target is removed, otherwise the next check
    // would find it and count it as the picture or file asked for.
    if (r.status != 200) fs::remove(file, e);
    const bool present = fs::exists(file, e);
    // The callbacks are moved out and the entry erased before any of them runs. A callback that
    // asks for the same file again then starts a new download instead of joining a finished one; d
    // must not be used after the erase.
    auto callbacks = std::move(d.waiting);
    downloading_.erase(key);
    for (auto& cb : callbacks) cb(present);
  });
}

void library::showModal() {
  if (loadingModalGroup_ && !loadingModalGroup_->removed()) return;
  auto& display = rt_.display;
  const float W = config_.W, H = config_.H;
  hiding_ = false;
  modalTweens_.clear();  // those of a modal removed from outside
  loadingModalGroup_ = display.newGroup();
  auto* g = loadingModalGroup_.get();
  auto blocker = display.newRect(g, 0, 0, W, H);
  blocker->alpha = 0;
  // The blocker is fully transparent, so it has to be marked hit-testable to take touches at all.
  blocker->isHitTestable = true;
  blocker->blocksTouches = true;
  // Only the panel grows in; the blocker covers the whole screen from the first frame, so no
  // tap slips past the modal while it opens.
  auto box = display.newGroup(g);
  // The panel is centred: on a screen 640 wide its left edge is at (640 - 350) / 2 = 145. The
  // spinner's middle sits 20 above the screen's centre and the label 80 below it, both inside the
  // panel's half height of 125.
  auto panel = display.newRoundedRect(box.get(), (W - 350) / 2, (H - 250) / 2, 350, 250, 5);
  panel->setFillColor(0, 0, 0, 200);
  auto label = display.newText(box.get(), "読み込み中...", 0, 0, 30, true);
  label->x = W / 2;
  label->y = H / 2 + 80;
  spinner_ = display.newSpinner(box.get(), (W - 100) / 2, H / 2 - 20 - 50, 100, 100);
  spinner_->start();
  // Scaling works about the reference point, so the centre keeps the box in the middle while it
  // grows from a fifth of its size.
  box->setReferencePoint(platform::ReferencePoint::Center);
  box->xScale = box->yScale = 0.2f;
  platform::Tween grow;
  grow.xScale = 1.f;
  grow.yScale = 1.f;
  grow.time = 300;
  grow.easing = platform::easing::outBack;
  modalTweens_ += rt_.transitions.to(box, grow);
}

void library::hideModal() {
  // hiding_ keeps a second call from starting another fade over the first.
  if (!loadingModalGroup_ || hiding_) return;
  if (loadingModalGroup_->removed()) {
    forgetModal();
    return;
  }
  hiding_ = true;
  platform::Tween fade;
  fade.alpha = 0.f;
  fade.time = 200;
  fade.easing = platform::easing::inBack;
  fade.onComplete = [this](platform::DisplayObject&) { forgetModal(); };
  // The group pointer stays set until the fade completes, so modalShowing() remains true for those
  // 200 ms. A growth still running does not clash with it: that one scales the box, this one
  // changes the alpha of the whole group.
  modalTweens_ += rt_.transitions.to(loadingModalGroup_, fade);
}

// Brings every modal field back to its state before showModal, whether the fade has ended or the
// group was removed from outside. Clearing hiding_ is what lets the next modal be hidden.
void library::forgetModal() {
  modalTweens_.clear();
  if (spinner_) spinner_->stop();
  spinner_.reset();
  if (loadingModalGroup_) loadingModalGroup_->removeSelf();
  loadingModalGroup_.reset();
  hiding_ = false;
}

}  // namespace game
