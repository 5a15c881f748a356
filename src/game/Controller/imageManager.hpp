#pragma once
// Works through the server's resource list at start: fetches every file it names into the
// documents directory and reports, one element a frame and in list order, until all are there.
// Events go out on the module itself, for every instance.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Module/object.hpp"

namespace game {

struct App;

class imageManager : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kResourceManagerFinishEvent = "imageManager-ResourceManager-finish";
  static constexpr const char* kResourceManagerFinishLoadingEvent = "imageManager-ResourceManager-finish-loading";

  explicit imageManager(App& app) : app_(app) {}

  class Instance {
   public:
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    // Starts a run of the list (JSON text); a text that is not a non-empty list does nothing.
    void ResourceManager(const std::string& text, const json& id = 0, const json& uid = nullptr);
    // Ends the run: no more events, and files still arriving count for nothing.
    void stop();

   private:
    friend class imageManager;
    explicit Instance(imageManager& module) : module_(module) {}
    struct Element {
      json data;
      std::vector<std::string> files;  // documents paths fetched for it
      std::set<std::string> present;   // those a download reported as there
      std::size_t needed = 0;          // files that must be present before it is ready
      bool known = true;               // a type the list may hold
    };
    void prepare(std::size_t index);
    void step();
    void complete(const Element& e);

    imageManager& module_;
    std::vector<Element> elements_;
    std::size_t turn_ = 0;
    json result_ = json::object();
    json id_, uid_;
    platform::Connection frame_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
  };
  std::unique_ptr<Instance> make();

 private:
  App& app_;
};

}  // namespace game
