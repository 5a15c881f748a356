#pragma once
// The house ads (service "vomel"): the maker's own formats as web pages — a full-screen wall
// that slides in, an affiliate panel over a dim layer, an interstitial in a frame (preloaded, one
// at a time) and the small "pomkari" corner ad. Each reports {type: "vomelAds", phase: "showed"
// or "closed", name: the house type}.
#include <map>
#include <memory>
#include <optional>

#include "Plugin/adAdapter.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/Geometry.hpp"
#include "platform/WebView.hpp"

namespace game {

class vomelAds : public adAdapter {
 public:
  static constexpr const char* kType = "vomelAds";
  static constexpr double kSlideMs = 200, kGrowMs = 230, kFadeMs = 100;

  vomelAds(App& app, Report report);
  // Replaces the URL map; with an "interstitial" page, preloads it.
  void init(const std::map<std::string, std::string>& urls);
  // "wall", "affiliate", "interstitial" or "pomkari"; any other name shows nothing.
  void show(const std::string& type, const json& option) override;
  // Closes the interstitial or the "pomkari" (reporting "closed" even when it was not showing);
  // the wall and the affiliate panel close only through their own links and button.
  void remove(const std::string& type) override;
  // Only the "pomkari" moves out of view and back.
  void unreveal(const std::string& type) override;
  void reveal(const std::string& type) override;
  // Fetches each entry's `image` ahead through the image loader.
  void prepareList(const json& list);
  // Every house ad goes at once, the wall and the affiliate panel too: no house ad outlives its scene.
  void takeAway();

  // What is on screen, for tests and scripts: the web view of each type, the one preloaded.
  std::shared_ptr<platform::WebView> view(const std::string& type) const;
  const std::shared_ptr<platform::WebView>& preloadedInterstitial() const { return preloaded_; }
  bool interstitialShown() const { return interstitialShown_; }

 private:
  struct Shown {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::WebView> view;
    platform::Connections held;
    void clear();
  };
  void report(const char* phase, const std::string& type);
  std::shared_ptr<platform::WebView> newView(platform::Group* parent, const std::string& type, float cx, float cy, float w,
                                             float h);
  void showWall(const json& option);
  void closeWall(bool slide);
  void showAffiliate(const json& option);
  void closeAffiliate(bool animate);
  void preloadInterstitial();
  void showInterstitial(const json& option);
  void closeInterstitial(bool animate);
  void showPomkari(const json& option);
  void closePomkari();
  std::map<std::string, std::string> urls_;
  Shown wall_, affiliate_, interstitial_, pomkari_;
  platform::Point wallStart_;
  bool affiliateClosing_ = false;
  // The interstitial: its centre and size (kept from one showing to the next), the page loaded
  // ahead off screen, whether one shows.
  platform::Point interstitialAt_;
  float interstitialWidth_ = 600, interstitialHeight_ = 500;
  std::shared_ptr<platform::WebView> preloaded_;
  bool interstitialShown_ = false;
  // The corner ad: its page's centre and size and its frame's centre.
  platform::Point pomkariAt_{100, 190}, pomkariFrameAt_{145, 190};
  float pomkariWidth_ = 180, pomkariHeight_ = 150;
  bool pomkariAway_ = false;
};

}  // namespace game
