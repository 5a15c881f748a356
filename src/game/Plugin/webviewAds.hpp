#pragma once
// The web-view ads (services "nend" and "applipromotion"): any placement as a web page at the
// rectangle its caller gives, reloaded after each click; the wall network's pages only while the
// player is inside its wall; the rewarded video as a page in the system browser.
#include <map>
#include <memory>
#include <optional>

#include "Plugin/adAdapter.hpp"
#include "platform/Connection.hpp"
#include "platform/Geometry.hpp"
#include "platform/WebView.hpp"

namespace game {

class webviewAds : public adAdapter {
 public:
  // The name of the load and show reports ({name, phase, ads_type}).
  static constexpr const char* kEvent = "webviewAds";

  webviewAds(App& app, Report report);
  // Replaces the placement table with the given URLs.
  void init(const std::map<std::string, std::string>& urls);
  // Reports "prepared" when a URL is known for the placement, else "fail".
  void prepare(const std::string& placement) override;
  void show(const std::string& placement, const json& option) override;
  void remove(const std::string& placement) override;
  void unreveal(const std::string& placement) override;
  void reveal(const std::string& placement) override;

  // The placement's web view on screen (or moved away), or null.
  std::shared_ptr<platform::WebView> view(const std::string& placement) const;
  // Whether the player is inside the wall network's pages.
  bool wallFlow() const { return wallFlow_; }
  // The wall network's ad host (the setting "ads_wall_host"); none when empty.
  std::string wallHost;

 private:
  struct Placement {
    std::string url;
    std::shared_ptr<platform::WebView> view;
    std::optional<platform::Point> away;  // where the view stood before it was moved away
    platform::Connection navigation;
  };
  void navigated(const std::string& placement, const platform::Navigation& n);
  // The player left the wall: its pages go.
  void leave();
  bool onWallHost(const std::string& url) const;
  // The browser rewarded video. It is not built on this desktop yet, so it reports "failed" and
  // nothing is paid.
  void startBrowserVideo(const std::string& url);
  std::map<std::string, Placement> table_;
  std::map<std::string, json> options_;  // the option of each placement's last `show`
  bool wallFlow_ = false;
};

}  // namespace game
