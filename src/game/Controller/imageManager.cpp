#include "Controller/imageManager.hpp"

#include <algorithm>
#include <filesystem>

#include "App.hpp"

namespace game {

namespace {

// A number of the list, or the default when it is absent or not a number.
json number(const json& e, const char* key, double fallback) {
  const json v = e.value(key, json());
  return v.is_number() ? v : json(fallback);
}

std::string baseName(const std::string& url) { return url.substr(url.find_last_of('/') + 1); }

// An address under the key; an absent one, or 0, names no file.
std::string address(const json& e, const char* key) {
  const json v = e.value(key, json());
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

std::unique_ptr<imageManager::Instance> imageManager::make() { return std::unique_ptr<Instance>(new Instance(*this)); }

imageManager::Instance::~Instance() { stop(); }

void imageManager::Instance::stop() {
  frame_.disconnect();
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
  for (const json& data : list) elements_.push_back(Element{data.is_object() ? data : json::object(), {}, {}, 0, true});
  for (std::size_t i = 0; i < elements_.size(); ++i) prepare(i);
  frame_ = module_.app_.rt.addFrameListener([this](double) { step(); });
}

void imageManager::Instance::prepare(std::size_t index) {
  Element& e = elements_[index];
  const std::string type = e.data.value("type", "");
  std::vector<std::string> urls;
  std::string folder;
  if (type == "image") {
    folder = "avatar";
    for (const char* key : {"image_url", "pushed_url"})
      if (auto url = address(e.data, key); !url.empty()) urls.push_back(url);
    e.needed = urls.size();
  } else if (type == "documentsImage") {
    folder = address(e.data, "subDir");
    const std::string base = address(e.data, "base_url");
    const json num = e.data.value("num", json());
    const int count = num.is_number() ? std::max(0, num.get<int>()) : 0;
    for (int n = 1; n <= count; ++n) urls.push_back(base + std::to_string(n) + ".png");
    e.needed = std::min<std::size_t>(urls.size(), e.data.contains("pushed_url") ? 2 : 1);
  } else {
    e.known = type == "colorScheme" || type == "id" || type == "action";
  }
  for (const std::string& url : urls) {
    const std::string relative = folder.empty() ? baseName(url) : folder + "/" + baseName(url);
    // The download's report is not trusted: the file itself must be there.
    module_.app_.lib.checkDownload2(
        url,
        [this, index, relative, alive = std::weak_ptr<int>(life_)] {
          if (alive.expired()) return;
          const auto file = module_.app_.rt.files.resolve(platform::Base::Documents, relative);
          std::error_code ec;
          if (file && std::filesystem::exists(*file, ec)) elements_[index].present.insert(relative);
        },
        folder);
  }
}

void imageManager::Instance::step() {
  if (turn_ < elements_.size()) {
    const Element& e = elements_[turn_];
    if (!e.known || e.present.size() < e.needed) return;
    complete(e);
    ++turn_;
    module_.dispatchEvent({kResourceManagerFinishLoadingEvent,
                           {{"phase", "finished"}, {"count", turn_ + 1}, {"countNum", elements_.size()}}});
    return;
  }
  stop();
  // The listener may end this instance's life: nothing of it is touched after the dispatch.
  imageManager& module = module_;
  module.dispatchEvent({kResourceManagerFinishEvent,
                        {{"response", result_.dump()}, {"phase", "finished"}, {"id", id_}, {"uid", uid_}}});
}

void imageManager::Instance::complete(const Element& e) {
  const json& d = e.data;
  const std::string type = d.value("type", "");
  const std::string name = d.value("name", json()).is_string() ? d["name"].get<std::string>() : std::string();
  if (type == "image") {
    json entry = {{"id", number(d, "id", 0)},
                  {"image_url", baseName(address(d, "image_url"))},
                  {"frameIndex", number(d, "frameIndex", 1)}};
    for (const char* key : {"x", "y", "r", "g", "b", "clothType", "contentWidth", "contentHeight"})
      entry[key] = d.value(key, json());
    if (name == "frontGoods" || name == "faceGoods" || name == "headGoods") result_[name + "es"].push_back(entry);
    else result_[name] = entry;
  } else if (type == "colorScheme") {
    result_[name] = {{"r", number(d, "r", 255)}, {"g", number(d, "g", 255)}, {"b", number(d, "b", 255)}};
  }
}

}  // namespace game
