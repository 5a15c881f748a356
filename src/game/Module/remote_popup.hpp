#pragma once
// The popup the game server describes: any answer may name an address (`remote_popup`) whose
// answer is a list of elements laid out by the server (pictures with a pressed state, texts,
// rectangles, web pages, follow-up requests, actions). It is built one element a frame in list
// order, shown over everything with the scene's placements taken off the screen, and closed by
// its own elements. One popup shows at a time; a second address while one is under way is
// dropped with a debug line.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/WebView.hpp"

namespace game {

struct App;
using json = nlohmann::json;

class remote_popup {
 public:
  static constexpr double kOpenMs = 500, kPressedMs = 300;

  explicit remote_popup(App& app) : app_(app) {}
  ~remote_popup();

  // Asks `url` for a description (form fields `width`, `height`, `platform`) and builds it.
  void showRemotePopup(const std::string& url);
  // Builds the popup from a description's text; `shown` runs when it starts to show.
  void ResourceManeger(const std::string& text, std::function<void()> shown = {});

  // Whether a popup is being fetched, built or shown.
  bool busy() const { return state_ != State::Idle; }
  bool showing() const { return state_ == State::Shown; }
  const std::shared_ptr<platform::Group>& group() const { return group_; }

  // Whether the form of a request to `url` may carry the account's `token` and `uid`: only an
  // address on the game server's own origin (scheme, host and port of `urlBase`).
  static bool sameOrigin(const std::string& url, const std::string& base);

 private:
  enum class State { Idle, Fetching, Building, Shown, Closing };
  struct Element {
    json desc;
    std::string type;
    int waiting = 0;     // pictures still being fetched
    bool failed = false;  // a picture that could not be fetched: the popup never shows
  };

  void prepare();
  void step();
  void add(const Element& e);
  void addImage(const json& desc);
  void addRect(const json& desc);
  void addWeb(const json& desc);
  void sendRequest(const json& desc);
  // Makes `target` run `release` ("close", or a list of actions) when tapped.
  void onRelease(const platform::ObjectPtr& target, const json& release);
  void runActions(const json& actions);
  void runAction(const std::string& action, const json& parameter);
  void show();
  void close();
  void removeNow();
  void closeWebs();
  void reset();

  App& app_;
  State state_ = State::Idle;
  std::vector<Element> elements_;
  std::size_t turn_ = 0;
  std::function<void()> shown_;
  std::shared_ptr<platform::Group> group_;
  std::vector<std::shared_ptr<platform::WebView>> webs_;
  platform::Connections held_;
  // Guards the callbacks of one popup (downloads, answers) against a later popup.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace game
