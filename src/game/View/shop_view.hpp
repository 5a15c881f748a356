#pragma once
// The shop, a panel over the scene: a dark backdrop, the popup, and a scrolling list of what the
// shop holds: the player's roses, the reward entry (a partner's page whose visit the server
// pays in roses), and how roses and candies are come by in this version, which has no store.
// Taps go out as "shop_view-tapEventListener": `value` "back" for the close mark, and no value
// with the entry as `params` for the reward entry.
#include <functional>
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/ScrollView.hpp"

namespace game {

struct App;

class shop_view : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kCreateFinishEvent = "shop_view-create-finish";
  static constexpr const char* kTapEvent = "shop_view-tapEventListener";

  // What the reward entry shows when its record leaves them out.
  static constexpr const char* kNoName = "おすすめ";
  static constexpr const char* kNoPrice = "薔薇プレゼント";

  explicit shop_view(App& app) : app_(app) {}
  ~shop_view() override { destroy(false); }

  // The reward entry's frame, a picture on the server, fetched ahead so that it shows at once;
  // `done` runs once it is there (or could not be fetched).
  static void prepare(App& app, std::function<void()> done = {});
  static std::string frameUrl(const App& app);

  // Builds the panel and opens it; "shop_view-create-finish" follows when it has opened.
  void create(platform::Group& parent);
  // Lays out `content`, the list of reward entries the server names: the rose count, the first
  // usable entry (unless the rewarded or developed mode is on), then the notes.
  void createContents(const json& content);
  // Empties the list but for one line saying why.
  void showFailure(const std::string& line);
  // Fades the panel away (at once without `animate`).
  void destroy(bool animate = true);
  bool exists() const { return group_ != nullptr; }

  platform::ScrollView* list() const { return list_.get(); }
  // The reward entry on the list, or null.
  const platform::Group* rewardEntry() const { return reward_.get(); }
  const platform::Text* roseLine() const { return roses_.get(); }
  // Every text on the list, top first.
  std::vector<std::string> texts() const;

 private:
  void clearList();
  void addReward(const json& entry, float centreY);
  float addNote(const std::string& title, const std::string& body, float top);
  void showRoses();
  App& app_;
  std::shared_ptr<platform::Group> group_, popup_, reward_;
  std::shared_ptr<platform::Rect> backdrop_;
  std::unique_ptr<platform::ScrollView> list_;
  std::shared_ptr<platform::Text> roses_;
  platform::Connections held_, listHeld_;
  // Ends with the list it was made for, so that a late frame picture lays out nothing.
  std::shared_ptr<int> listAlive_;
};

// The reward entry among the server's entries: the first object with a product id and an
// address for the browser; null when there is none.
json rewardEntryOf(const json& content);

}  // namespace game
