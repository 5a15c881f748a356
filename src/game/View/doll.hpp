#pragma once
// The charge icon: one doll of the catalogue on the tap game's field, two frames that flip
// while it is active.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Display.hpp"

namespace game {

struct App;
using json = nlohmann::json;

class doll {
 public:
  // Makes an icon showing `record` (a doll of the catalogue, as `doll_model::pick` chooses it) in
  // `parent` and starts it (`activate`). `key` is the icon's key; 7 random characters from a-z
  // and 0-9 when empty.
  static std::shared_ptr<doll> make(App& app, platform::Group& parent, json record, const std::string& key = {});

  // Ends the icon's flips; its display group stays where it is (its parent owns it too).
  ~doll();
  doll(const doll&) = delete;
  doll& operator=(const doll&) = delete;

  // The doll record shown, with `key` written into it (the group carries it too, as `params`,
  // and the key as its `value`).
  json params;
  std::string key;
  // The flip period, 400 to 600 ms, fixed per icon.
  int term = 500;

  // After 500 ms frame 2 shows, then the frames flip every `term` ms. Starting again while
  // active starts over.
  void activate();
  // Stops the flips and shows frame 1.
  void deactivate();

  // The icon's display group: its origin is the doll's centre; the tap game positions it.
  // Removing it (or its parent) stops the flips for good.
  const std::shared_ptr<platform::Group>& group() const { return group_; }
  // Frame 1 (upright) and frame 2 (tilted 5 degrees); exactly one of them is visible.
  const std::shared_ptr<platform::Image>& frame1() const { return frame1_; }
  const std::shared_ptr<platform::Image>& frame2() const { return frame2_; }

 private:
  doll(App& app, platform::Group& parent, json record, const std::string& key);
  App& app_;
  std::shared_ptr<platform::Group> group_;
  std::shared_ptr<platform::Image> frame1_, frame2_;
};

}  // namespace game
