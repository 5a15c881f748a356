#pragma once
// The shop, shown over the home scene, the tap game or the album: its list comes from the
// server ("resource/reward.php") behind the loading modal; the reward entry opens a partner's
// page and asks the server for the roses it pays. The hero's comments wait while it shows.
#include <string>

#include "Controller/scene_base.hpp"
#include "View/shop_view.hpp"

namespace game {

// What every way into the shop does: the placements showing move out of view (all but the
// interstitial), then the shop opens; its close mark brings them back.
void openShop(App& app);

class shop : public Scene {
 public:
  // Said on the list when its content could not be fetched.
  static constexpr const char* kUnreachable = "ショップの内容を読み込めませんでした。\n時間をおいて、もう一度開いてください。";

  explicit shop(App& app);
  shop_view& view() { return view_; }

 private:
  void enter(Visit& visit, const json& params) override;
  void leave() override;
  void fetchContents();
  void loaded();
  void back();
  shop_view view_;
  bool loading_ = false;  // the loading modal is up for the content
};

}  // namespace game
