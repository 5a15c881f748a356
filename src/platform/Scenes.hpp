#pragma once
// The scene library: scene objects registered by name, changes with an optional fade,
// overlays, purging and reloading.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Connection.hpp"
#include "Display.hpp"

namespace platform {

class Transitions;

enum class ScenePhase { Created, WillShow, DidShow, WillHide, DidHide, Destroyed, OverlayBegan, OverlayEnded };

struct SceneEvent {
  ScenePhase phase;
  json params;               // what the change or overlay handed over (null when none)
  std::string overlayName;   // for the overlay phases on the scene below
};

class Scene {
 public:
  using Handler = std::function<void(Scene&, const SceneEvent&)>;
  void on(ScenePhase phase, Handler h) { handlers_[phase] = std::move(h); }
  void off(ScenePhase phase) { handlers_.erase(phase); }
  // The scene's display group while it exists (between Created and Destroyed), else null.
  Group* view() const { return view_.get(); }
  // The same, shared: for a holder that must keep the group alive while it works on it.
  const std::shared_ptr<Group>& viewGroup() const { return view_; }
  const std::string& name() const { return name_; }

 private:
  friend class SceneLibrary;
  void fire(const SceneEvent& e) {
    auto it = handlers_.find(e.phase);
    if (it != handlers_.end()) {
      auto h = it->second;
      h(*this, e);
    }
  }
  std::map<ScenePhase, Handler> handlers_;
  std::shared_ptr<Group> view_;
  std::string name_;
};

struct SceneOptions {
  double time = 0;  // ms of the fade-in; 0 is an instant change
  json params;
};

class SceneLibrary {
 public:
  SceneLibrary(Display& display, Transitions& transitions);

  void registerScene(const std::string& name, std::shared_ptr<Scene> scene);

  // Hides the current scene (and any overlay), purges it when `purgeHidden` is set, and shows
  // `name`, building its view first if it has none.
  void gotoScene(const std::string& name, const SceneOptions& options, bool purgeHidden = true);
  void showOverlay(const std::string& name, const SceneOptions& options);
  void hideOverlay();
  // Destroys the view of every scene that is not showing.
  void purgeAll();
  // Rebuilds the current scene with the parameters it was shown with.
  void reloadScene();

  const std::string& currentName() const { return current_; }
  const std::string& previousName() const { return previous_; }
  const std::string& overlayName() const { return overlay_; }

 private:
  Scene* find(const std::string& name);
  void create(Scene& s);
  void purge(Scene& s);
  void hide(Scene& s);
  Display& display_;
  Transitions& transitions_;
  std::map<std::string, std::shared_ptr<Scene>> scenes_;
  std::string current_, previous_, overlay_;
  json currentParams_;
  // The fades still running: a change during a fade lets the earlier one finish hiding its scene.
  std::vector<Connection> fades_;
};

}  // namespace platform
