#pragma once
// The desktop's stand-ins for the two outside ad networks. Neither has a library on the desktop,
// so each draws its formats itself in the native layer: the video network ("chartboost") its
// full-screen interstitial, its rewarded video (a card that plays for kVideoMs) and its page of
// other apps; the banner network ("admob") its interstitial and banner panels at the rectangle
// the caller gives.
#include <map>
#include <memory>

#include "Plugin/adAdapter.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

// A full-screen card over everything: an opaque navy veil that swallows taps, a cream card with a
// heading and lines of text, and a close button ("ad-close") that calls `onClose`.
class standInCard {
 public:
  void open(App& app, const std::string& heading, const std::vector<std::string>& lines, std::function<void()> onClose);
  // Takes it away without telling anyone.
  void close();
  const std::shared_ptr<platform::Group>& group() const { return group_; }

 private:
  std::shared_ptr<platform::Group> group_;
  platform::Connections held_;
};

class chartboostAds : public adAdapter {
 public:
  static constexpr double kVideoMs = 5000;  // how long the stand-in video plays
  // `covering(true)` as a full-screen ad opens, `covering(false)` as it closes: the dispatcher
  // puts the other placements out of view meanwhile.
  chartboostAds(App& app, Report report, std::function<void(bool)> covering);
  void start(const std::string& appId, const std::string& signature);
  // "interstitial", "rewardedVideo", and "wall" as the page of other apps ("moreApps").
  void show(const std::string& placement, const json& option) override;
  // Closes the current impression, telling nobody.
  void remove(const std::string& placement) override;
  // Nothing to load on the desktop: reports "cached".
  void prepare(const std::string& placement) override;
  const std::shared_ptr<platform::Group>& videoCard() const { return video_; }
  const std::shared_ptr<platform::Group>& interstitialCard() const { return card_.group(); }

 private:
  // A full-screen card for the maker's sister app that plays for kVideoMs; closed after that it
  // reports "reward", then "closed" either way.
  void playVideo();
  void closeVideo(bool tell);
  void openCard(const std::string& kind);
  std::function<void(bool)> covering_;
  std::shared_ptr<platform::Group> video_;
  platform::Connections videoHeld_;  // the card's button and countdown, ended when it closes
  bool watched_ = false;
  standInCard card_;
};

class admobAds : public adAdapter {
 public:
  admobAds(App& app, Report report, std::function<void(bool)> covering);
  void start(const std::string& appId, const std::map<std::string, json>& placements);
  // "interstitial" as a full-screen card; every other placement as a banner panel at the
  // option's (x, y), of its width and height (nothing without them).
  void show(const std::string& placement, const json& option) override;
  void remove(const std::string& placement) override;
  void prepare(const std::string& placement) override;
  // The desktop draws the banners in the layer above the scene, so they leave the view with the
  // others while a panel or popup covers the scene.
  void unreveal(const std::string& placement) override;
  void reveal(const std::string& placement) override;
  std::shared_ptr<platform::Group> panel(const std::string& placement) const;
  const std::shared_ptr<platform::Group>& interstitialCard() const { return card_.group(); }

 private:
  void request(const std::string& phase, const std::string& placement);
  std::function<void(bool)> covering_;
  std::map<std::string, json> placements_;
  std::map<std::string, std::shared_ptr<platform::Group>> panels_;
  standInCard card_;
};

}  // namespace game
