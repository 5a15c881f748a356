#pragma once
// One lifecycle for every scene and overlay: `enter` when it is shown, `leave` when it is hidden,
// and a Visit in between that owns everything the visit started (event listeners, timers,
// transitions, frame, system and touch listeners, ad placements, views), so leaving cannot
// forget any of them.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Runtime.hpp"

namespace game {

struct App;
using json = nlohmann::json;

class Visit {
  std::shared_ptr<platform::Group> group_;  // keeps the scene's group alive while the visit lasts

 public:
  Visit(App& app, std::shared_ptr<platform::Group> view, json params);
  // Ends the visit: the views first (latest first), then every registration, then the placements.
  ~Visit();
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  platform::Group& view;  // the scene's display group
  const json params;      // what the change or overlay handed over (null when none)

  void listen(EventObject& sender, ListenerFn fn) { held_.add(sender.listen(std::move(fn))); }
  void after(double ms, std::function<void()> fn);
  void onFrame(std::function<void(double appMs)> fn);
  void onSystem(std::function<void(platform::SystemEvent)> fn);
  // Keys and wheel notches while the visit lasts (see `Runtime::keyDown`); true takes one.
  void onKey(std::function<bool(const std::string& key)> fn);
  void onWheel(std::function<bool(float dy)> fn);
  // An ad placement shown for this visit; it is removed when the visit ends.
  void showAd(const std::string& placement, const json& option = json::object());
  // Runs when the visit ends: a view taking its objects away.
  void atEnd(std::function<void()> fn) { atEnd_.push_back(std::move(fn)); }
  // A callback (a server answer, an alert's answer) that does nothing once the visit has ended.
  template <class Fn>
  auto guard(Fn fn) const {
    return [alive = std::weak_ptr<int>(alive_), fn = std::move(fn)](auto&&... args) {
      if (!alive.expired()) fn(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  App& app_;
  platform::Connections held_;
  std::vector<std::string> ads_;
  std::vector<std::function<void()>> atEnd_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class Scene {
 public:
  Scene(App& app, const char* name);
  virtual ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  const char* name() const { return name_; }

 protected:
  virtual void enter(Visit& visit, const json& params) = 0;
  virtual void leave() {}
  // The visit in progress, or null while the scene is not shown.
  Visit* visit() const { return visit_.get(); }
  App& app_;

 private:
  void end();
  const char* name_;
  std::shared_ptr<platform::Scene> scene_;
  std::unique_ptr<Visit> visit_;
  // A scene may move on from inside its own `enter`; its visit then ends once `enter` returns.
  bool entering_ = false, leftWhileEntering_ = false;
};

}  // namespace game
