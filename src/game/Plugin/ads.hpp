#pragma once
// The ad dispatcher: placements shown through the services the server names. At start it asks
// the server for its settings (the routing of placements, the services' credentials, the
// "hidden_wall" switch and the share texts) and reports them as "hidden_wall". It routes every
// request to one of four adapters by the placement's service — "chartboost" and "admob" (the
// desktop's stand-ins for the outside networks), "nend"/"applipromotion" (web-view ads), "vomel"
// (house ads) — relays their events unchanged, and holds the table of showing placements and
// their removal, which every change of scene relies on.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "Module/object.hpp"
#include "Plugin/ads_networks.hpp"
#include "Plugin/vomelAds.hpp"
#include "Plugin/webviewAds.hpp"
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
  // The desktop's stand-in networks fail every load ("--ads-fail", headless only): nothing
  // shows and the full-screen formats report "failed".
  bool failLoads = false;

  // Placements shown and not removed; the value is the option given to `show`.
  std::map<std::string, json> showing_ads;
  // Placements that `hide` moved off screen.
  std::map<std::string, json> hidden;

  // The four adapters, by service.
  chartboostAds chartboost;
  admobAds admob;
  webviewAds webview;
  vomelAds vomel;

  // The settings exchange; waits until the user record has its id.
  void init();
  void show(const std::string& placement, const json& option = json::object());
  // The video card on screen (the desktop's stand-in for the video network), or null.
  const std::shared_ptr<platform::Group>& videoCard() const { return chartboost.videoCard(); }
  // The full-screen interstitial card of either outside network on screen, or null.
  const std::shared_ptr<platform::Group>& interstitialCard() const;
  // The banner panel of the banner network for a placement, or null.
  std::shared_ptr<platform::Group> panel(const std::string& placement) const { return admob.panel(placement); }
  // Shows asked for before the settings answer, retried every kRetryMs up to kRetries attempts.
  struct Pending {
    int count = 0;
    json option;
    platform::Connection retry;
  };
  std::map<std::string, Pending> pending;
  static constexpr double kRetryMs = 100;
  static constexpr int kRetries = 10;
  static constexpr double kVideoMs = chartboostAds::kVideoMs;
  static constexpr double kHouseInterstitialMs = 800;  // a house interstitial shows this long after it is asked
  static constexpr double kAdmobCoverMs = 500;         // on iOS the others leave the view this long after a banner network ad
  void remove(const std::string& placement, const json& option = json::object());
  // Asks the placement's service to load it ahead of time, as a scene does with "rewardedVideo"
  // after each "closed".
  void prepare(const std::string& placement);
  // Moves every showing placement but `except` out of view (into `hidden`), so that a panel over
  // the scene is not covered by them; `display` brings back all but `except` and "rewardedVideo".
  void hide(const std::string& except = "interstitial");
  void display(const std::string& except = "");
  void unreveal(const std::string& placement);
  void reveal(const std::string& placement);
  // At every change of scene, after the showing placements are removed: forgets the hidden
  // ones, and takes the house wall and affiliate panel away too.
  void destroy();
  // Hands a cross-promotion list to the house ads, which fetch its pictures ahead.
  void prepare_self(const json& list);

 private:
  void sendSettingsRequest();
  void adopt(const json& answer);
  // The adapter a service value names, or null.
  adAdapter* adapterFor(const std::string& by);
  std::string serviceOf(const std::string& placement) const;
  // A full-screen card of an outside network opens (true) or closes: the others leave the view meanwhile.
  void cover(bool on);
  void relayBanner(const Event& e);
  void relayHouse(const Event& e);
  App& app_;
  platform::Connection waitForUser_;
  std::map<std::string, platform::Connection> houseDelay_;  // house interstitials waiting their 800 ms
  platform::Connection admobCover_;
};

}  // namespace game
