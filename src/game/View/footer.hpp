#pragma once
// The tab bar at the bottom of the home scene, the tap game and the album: home, charge, story, shop and
// the page of other apps. It only reports taps ("footer-tapEventListener" with `value`, on the
// module, so every scene listening hears it); each scene decides what a tab does there. The
// tab last tapped is remembered across footers and marked in each new one.
#include <map>
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class footer : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kTapEvent = "footer-tapEventListener";

  explicit footer(App& app) : app_(app) {}
  std::string remembered = "home";
  // What a tab does in any scene that shows the bar: the scene it names (nothing when that is
  // `here`, the scene already shown), the shop over the scene, or the page of other apps.
  void go(const std::string& value, const std::string& here);

  class Instance {
   public:
    ~Instance() { hide(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    // Builds the bar at the bottom of `parent` and returns its group.
    std::shared_ptr<platform::Group> show(platform::Group& parent);
    void hide();
    // Marks a tab as the remembered one; "shop" and "ads" show their mark at once.
    void show_btn(const std::string& value);
    // Whether the tab's pressed mark shows.
    bool marked(const std::string& value) const;

   private:
    friend class footer;
    explicit Instance(footer& module) : module_(module) {}
    footer& module_;
    std::shared_ptr<platform::Group> group_;
    std::map<std::string, platform::ObjectPtr> pressed_;
    platform::Connections held_;
  };
  std::unique_ptr<Instance> make() { return std::unique_ptr<Instance>(new Instance(*this)); }

 private:
  App& app_;
};

}  // namespace game
