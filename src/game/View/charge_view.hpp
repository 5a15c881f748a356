#pragma once
// The tap game's screen: a field closed by invisible walls on which charge icons drift and
// bounce with no gravity, the buttons around it, the charm and rose counters, the roulette
// label and the tab bar. Touching an icon and lifting the finger over it asks to collect it.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Controller/helper.hpp"
#include "Module/number.hpp"
#include "Module/object.hpp"
#include "View/doll.hpp"
#include "View/footer.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class charge_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kChangeStatusFinishEvent = "charge_view-changeStatus-finish";
  static constexpr const char* kCreateFinishEvent = "charge_view-create-finish";
  static constexpr const char* kCreatePotionEvent = "charge_view-createPotion";
  static constexpr const char* kCreatePotionsEvent = "charge_view-createPotions";
  static constexpr const char* kRemoveEvent = "charge_view-remove";
  static constexpr const char* kTapEvent = "charge_view-tapEventListener";
  static constexpr const char* kTouchEvent = "charge_view-touchEventListener";

  explicit charge_view(App& app);
  ~charge_view() override { destroy(); }

  void create(platform::Group& parent);
  void destroy();
  bool exists() const { return group_ != nullptr; }

  // Clears the field and places `count` icons, the i-th from the i-th cache entry when there is
  // one; with `rareLast` the last one is drawn with rarity at least 2. Dispatches the list.
  void createPotions(int count, const json& cache, bool rareLast);
  // One more icon, a new draw; dispatches its entry.
  void createPotion();
  // The collected icon bursts and goes; while `chain` is set a near icon follows it.
  void collect(const std::string& key, bool chain);
  std::size_t iconCount() const { return icons_.size(); }

  // Hides the share and review buttons once their offers are used up.
  void changeStatus();
  void showCharm(double value);
  void showItem(double value);
  void setRouletteLabel(const std::string& text);
  // Saves the screen as the view draws it (on white, at full resolution) for the roulette to
  // show under its popup; false when it could not be written.
  bool snapshot(const std::filesystem::path& file);
  // The helper walker in its layer over the field: shown unless it already is, and removed.
  void showHelper();
  void removeHelper();

 private:
  struct Icon {
    std::shared_ptr<doll> icon;
    bool collected = false;
    bool focus = false;
  };
  // The placed icon's key; empty when the view is gone.
  std::string place(const json& option);
  void addButton(const char* picture, const char* value, float x, float y);
  void hideButton(const char* value);
  void addWall(float left, float top, float w, float h);
  void chainFrom(const std::string& key);
  void clearIcons();

  App& app_;
  std::shared_ptr<platform::Group> group_, field_, helperLayer_;
  std::map<std::string, Icon> icons_;
  std::map<std::string, platform::ObjectPtr> buttons_;
  std::unique_ptr<Digits> charm_, item_;
  std::shared_ptr<platform::Text> rouletteLabel_;
  std::unique_ptr<footer::Instance> footer_;
  std::unique_ptr<helper::Instance> helper_;
  bool chained_ = false;  // one touch collects at most one extra icon
  platform::Connections held_;
};

}  // namespace game
