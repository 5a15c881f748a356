#pragma once
// Works through the server's resource list at start: fetches every file it names into the
// documents directory and reports, one element a frame and in list order, until all are done.
// An element waits only for downloads still running: one the list gets wrong, or whose files
// cannot be fetched, completes in its turn with a line on the debug output. Events go out on
// the module itself, for every instance.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Module/object.hpp"

namespace game {

struct App;

class imageManager : public EventObject {
 public:
  // What one list may ask for; the server's counts are cut here. A series past its cap fetches
  // its first files; elements past theirs are dropped; files past theirs are not fetched.
  static constexpr int kMaxSeries = 300;
  static constexpr std::size_t kMaxElements = 500;
  static constexpr std::size_t kMaxFiles = 1000;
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
      std::size_t fetches = 0;         // downloads asked for it
      std::size_t ended = 0;           // those that have ended, with or without the file
      std::set<std::string> present;   // documents paths a download left in place
      std::size_t needed = 0;          // files that make it ready before every download has ended
      std::string note;                // why it completes without its files (the debug output)
      bool ready() const { return present.size() >= needed || ended == fetches; }
    };
    void prepare(std::size_t index);
    void fetch(std::size_t index, const std::string& url, const std::string& folder);
    void step();
    void complete(const Element& e);

    imageManager& module_;
    std::vector<Element> elements_;
    std::size_t turn_ = 0;
    std::size_t fetches_ = 0;  // files asked for in this run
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
