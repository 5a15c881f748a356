#pragma once
// The ad dispatcher: placements shown through the services the server names. At start it asks
// the server for its settings (the routing of placements, the services' credentials, the
// "hidden_wall" switch and the share texts) and reports them as "hidden_wall". It holds the
// table of showing placements and their removal, which every change of scene relies on.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class ads : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kClosedEvent = "closed";
  static constexpr const char* kFailedEvent = "failed";
  static constexpr const char* kHiddenWallEvent = "hidden_wall";
  static constexpr const char* kRewardEvent = "reward";

  explicit ads(App& app);

  // Placement → service ("nend", "chartboost", …); a placement without one is served by nobody.
  std::map<std::string, std::string> service;
  std::map<std::string, std::string> webviewUrls, houseUrls;  // placement → URL
  std::string chartboostAppId, chartboostSignature, admobAppId;
  std::map<std::string, json> admobPlacements;  // placement → { appId, testMode }
  bool hidden_wall = true;
  double ads_stage = 0, interstitial_stage = 0;
  std::string switch_ = "banner";
  json native_icon, native_chara;  // cross-promotion entries
  json popup_id;
  bool initialised = false;
  // The desktop's stand-in network fails every load ("--ads-fail", headless only): nothing
  // shows and the full-screen formats report "failed".
  bool failLoads = false;

  // Placements shown and not removed; the value is the option given to `show`.
  std::map<std::string, json> showing_ads;
  // Placements that `hide` moved off screen.
  std::map<std::string, json> hidden;

  // The settings exchange; waits until the user record has its id.
  void init();
  void show(const std::string& placement, const json& option = json::object());
  // The video card on screen (the desktop's stand-in for the video network), or null.
  const std::shared_ptr<platform::Group>& videoCard() const { return video_; }
  // The full-screen interstitial on screen, or null.
  const std::shared_ptr<platform::Group>& interstitialCard() const { return interstitial_; }
  // The panel drawn for an on-screen placement (one shown with a width and a height), or null.
  std::shared_ptr<platform::Group> panel(const std::string& placement) const;
  // Shows asked for before the settings answer, retried every kRetryMs up to kRetries attempts.
  struct Pending {
    int count = 0;
    json option;
    platform::Connection retry;
  };
  std::map<std::string, Pending> pending;
  static constexpr double kRetryMs = 100;
  static constexpr int kRetries = 10;
  static constexpr double kVideoMs = 5000;  // how long the stand-in video plays
  void remove(const std::string& placement, const json& option = json::object());
  // Asks the placement's service to load it ahead of time, as a scene does with "rewardedVideo"
  // after each "closed". The desktop's stand-in video needs no loading: the call is traced
  // ("ads prepare PLACEMENT").
  void prepare(const std::string& placement);
  // Moves every showing placement but `except` out of view (into `hidden`), so that a panel over
  // the scene is not covered by them; `display` brings back all but `except` and "rewardedVideo".
  void hide(const std::string& except = "interstitial");
  void display(const std::string& except = "");
  void destroy();

 private:
  void sendSettingsRequest();
  void adopt(const json& answer);
  // The video network's part on the desktop: a full-screen card for the maker's sister app that
  // plays for kVideoMs; closed after that it reports "reward", then "closed" either way.
  void playVideo();
  void closeVideo();
  // The stand-in network's other formats: a "広告" panel at the placement's rectangle, and a
  // full-screen interstitial that reports "closed" when its close button is tapped.
  void showPanel(const std::string& placement, const json& option);
  void showInterstitial();
  void closeInterstitial();
  // Ends a full-screen card's listeners, takes it off screen and forgets its placement.
  void takeDown(std::shared_ptr<platform::Group>& card, platform::Connections& held, const std::string& placement);
  App& app_;
  platform::Connection waitForUser_;
  std::shared_ptr<platform::Group> video_;
  platform::Connections videoHeld_;  // the card's button and countdown, ended when it closes
  bool watched_ = false;
  std::shared_ptr<platform::Group> interstitial_;
  platform::Connections interstitialHeld_;
  std::map<std::string, std::shared_ptr<platform::Group>> panels_;
};

}  // namespace game
