#pragma once
// The hero standing at the bottom of the home scene: he floats, blinks, now and then says one
// of the server's comments for the stage in a speech bubble, and answers a tap with his voice.
#include <memory>
#include <string>

#include "Module/object.hpp"
#include "platform/Connection.hpp"
#include "platform/Display.hpp"

namespace game {

struct App;

class avatar : public EventObject {
 public:
  // The events it sends.
  static constexpr const char* kCreateEvent = "avatar-create";

  static constexpr const char* kNoComment = "ファイトだよっ！";
  explicit avatar(App& app) : app_(app) {}
  ~avatar() override { destroy(); }

  // Makes the avatar for the stage (the current one when null) in `parent`.
  std::shared_ptr<platform::Group> create(platform::Group& parent, const json& stage = nullptr, bool voiceOnly = false);
  // A comment now, then every ten seconds an even chance of another. Starting again starts the
  // cycle over.
  void comment();
  void tapToComment();
  void tapToVoice();
  // Takes the bubble away and ends the comment cycle (a panel over the scene); `resumeComment`
  // starts it again if it was running.
  void stopComment();
  void resumeComment();
  void destroyComment();
  void destroy();
  bool alive() const { return status_ == "alive"; }
  const platform::Text* bubbleText() const { return bubbleText_.get(); }

 private:
  void commentStep();
  void say(const std::string& text);
  void blink(bool open);
  void floatStep(bool down);

  App& app_;
  std::shared_ptr<platform::Group> group_, bubble_;
  std::shared_ptr<platform::Text> bubbleText_;
  platform::ObjectPtr open_, closed_;
  std::string status_;
  // What one visit registered: the taps and the appearance, then the float, blink, bubble and
  // comment chains, each the step now running.
  platform::Connections held_;
  platform::Connection float_, blink_, grow_, cycle_;
  bool stoppedCycle_ = false;  // a cycle was running when the comments were stopped
};

}  // namespace game
