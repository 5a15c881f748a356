/*
 * Turns a JSON list into downloads and then into one result object. ResourceManager resets the
 * run, asks for the files through prepare and fetch, and leaves the rest to step, which a frame
 * listener calls. step looks only at the element whose turn it is, so a slow one holds back those
 * after it; complete writes its entry into result_, which goes out as text at the end. Download
 * callbacks find their element by index and hold a weak pointer to life_, which ties them to their
 * run.
 */
#include "Controller/imageManager.hpp"

#include <algorithm>
#include <filesystem>

#include "App.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

namespace fs = std::filesystem;

// A number of the list, or the default when it is absent or not a number.
json number(const json& e, const char* key, double fallback) {
  const json v = e.value(key, json());
  return v.is_number() ? v : json(fallback);
}

// Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole text is the name.
std::string baseName(const std::string& url) { return url.substr(url.find_last_of('/') + 1); }

// A text of the list; a field of another type counts as missing.
std::string text(const json& e, const char* key) {
  const json v = e.value(key, json());
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

std::unique_ptr<imageManager::Instance> imageManager::make() { return std::unique_ptr<Instance>(new Instance(*this)); }

imageManager::Instance::~Instance() { stop(); }

void imageManager::Instance::stop() {
  frame_.disconnect();
  // The new token expires the weak pointers held by downloads still running; their callbacks then
  // return at once.
  life_ = std::make_shared<int>(0);
}

void imageManager::Instance::ResourceManager(const std::string& text, const json& id, const json& uid) {
  const json list = decodeOutside(text);
  if (!list.is_array() || list.empty()) return;
  stop();  // downloads of an earlier run no longer count
  elements_.clear();
  turn_ = 0;
  result_ = json::object();
  id_ = id;
  uid_ = uid;
  fetches_ = 0;
  if (list.size() > kMaxElements)
    dprint(module_.app_.print, "imageManager: a list of", list.size(), "elements cut to", kMaxElements);
  for (const json& data : list) {
    if (elements_.size() == kMaxElements) break;
    Element e;
    // value() throws on anything but an object, so an empty one takes its place; the note makes
    // prepare pass over it, yet it still gets its turn.
    e.data = data.is_object() ? data : json::object();
    if (!data.is_object()) e.note = "not an object";
    elements_.push_back(std::move(e));
  }
  for (std::size_t i = 0; i < elements_.size(); ++i) prepare(i);
  frame_ = module_.app_.rt.addFrameListener([this](double) { step(); });
}

void imageManager::Instance::prepare(std::size_t index) {
  Element& e = elements_[index];
  if (!e.note.empty()) return;
  const json& d = e.data;
  const std::string type = text(d, "type");
  if (type == "image") {
    const std::string image = text(d, "image_url");
    if (!image.empty()) fetch(index, image, "avatar");
    else if (d.value("image_url", json()) != 0) e.note = "an image without image_url";  // 0 names no file
    if (const std::string pushed = text(d, "pushed_url"); !pushed.empty()) fetch(index, pushed, "avatar");
    // With no image_url it does not wait for its pressed-state image either.
    e.needed = image.empty() ? 0 : e.fetches;
  } else if (type == "documentsImage") {
    const std::string folder = text(d, "subDir");
    if (!module_.app_.rt.files.resolve(platform::Base::Documents, folder)) {
      e.note = "refused folder \"" + folder + "\"";
      return;
    }
    double count = numberOf(d, "num", 0);
    if (count > kMaxSeries) {
      dprint(module_.app_.print, "imageManager: a series of", count, "files cut to", kMaxSeries);
      count = kMaxSeries;
    }
    const std::string base = text(d, "base_url");
    for (int n = 1; n <= static_cast<int>(count); ++n) fetch(index, base + std::to_string(n) + ".png", folder);
    // One file is enough to be ready, or two with a pushed_url: a series of 30 can complete after
    // its first file while the others still load. min covers a shorter series, down to 0.
    e.needed = std::min<std::size_t>(e.fetches, text(d, "pushed_url").empty() ? 1 : 2);
  } else if (type != "colorScheme" && type != "id" && type != "action") {
    e.note = "unknown type " + d.value("type", json()).dump();
  }
}

void imageManager::Instance::fetch(std::size_t index, const std::string& url, const std::string& folder) {
  Element& e = elements_[index];
  const std::string relative = folder + "/" + baseName(url);
  const auto file = module_.app_.rt.files.resolve(platform::Base::Documents, relative);
  if (!file) {
    e.note = "refused name \"" + baseName(url) + "\"";
    return;
  }
  if (fetches_ == kMaxFiles) {
    e.note = "past the list's file limit";
    return;
  }
  ++fetches_;
  ++e.fetches;
  // The download's report is not trusted: the file itself must be there.
  module_.app_.lib.checkDownload2(
      url,
      [this, index, relative, file = *file, alive = std::weak_ptr<int>(life_)] {
        // Checked before anything else: after a new run the index could point at another element,
        // and after destruction at none.
        if (alive.expired()) return;
        Element& el = elements_[index];
        // A failed download counts as ended too; otherwise ready() could wait for ever on a
        // missing file.
        ++el.ended;
        std::error_code ec;
        if (fs::exists(file, ec)) el.present.insert(relative);
      },
      folder);
}

void imageManager::Instance::step() {
  if (turn_ < elements_.size()) {
    const Element& e = elements_[turn_];
    if (!e.ready()) return;
    const std::string why = !e.note.empty() ? e.note : e.present.size() < e.needed ? "a file could not be fetched" : "";
    if (!why.empty()) dprint(module_.app_.print, "imageManager: element", turn_ + 1, why);
    // A noted element is completed as well, so an image whose file did not arrive still has its
    // entry in the result.
    complete(e);
    ++turn_;
    module_.dispatchEvent({kResourceManagerFinishLoadingEvent,
                           {{"phase", "finished"}, {"count", turn_ + 1}, {"countNum", elements_.size()}}});
    return;
  }
  // Reached on the frame after the last element. stop comes before the event so that a run started
  // by the listener is not ended here.
  stop();
  // The listener may end this instance's life: nothing of it is touched after the dispatch.
  imageManager& module = module_;
  module.dispatchEvent({kResourceManagerFinishEvent,
                        {{"response", result_.dump()}, {"phase", "finished"}, {"id", id_}, {"uid", uid_}}});
}

void imageManager::Instance::complete(const Element& e) {
  const json& d = e.data;
  const std::string type = text(d, "type");
  const std::string name = text(d, "name");
  if (type == "image") {
    json entry = {{"id", number(d, "id", 0)},
                  {"image_url", baseName(text(d, "image_url"))},
                  {"frameIndex", number(d, "frameIndex", 1)}};
    for (const char* key : {"x", "y", "r", "g", "b", "clothType", "contentWidth", "contentHeight"})
      entry[key] = d.value(key, json());
    // These names may occur several times and collect in a list, frontGoods under "frontGoodses";
    // for other names a later element replaces an earlier one.
    if (name == "frontGoods" || name == "faceGoods" || name == "headGoods") {
      json& list = result_[name + "es"];
      if (!list.is_array()) list = json::array();  // an element named like the list itself came first
      list.push_back(entry);
    } else {
      result_[name] = entry;
    }
  } else if (type == "colorScheme") {
    result_[name] = {{"r", number(d, "r", 255)}, {"g", number(d, "g", 255)}, {"b", number(d, "b", 255)}};
  }
}

}  // namespace game
