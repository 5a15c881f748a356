#pragma once
// Display functions every scene shares: the image loader (pictures by path, "local://" or
// address), the character-by-character sentence writer, hit areas and swallowing backdrops.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/Connection.hpp"
#include "platform/Display.hpp"
#include "platform/Files.hpp"
#include "platform/Transitions.hpp"

namespace platform {
class Runtime;
}

namespace game {

struct App;
using json = nlohmann::json;

// A picture: `path` under the base directory (the resource directory by default; a leading
// "local://" is dropped), or an http(s) address, fetched once per run into the temporary
// directory. For an address not yet fetched an empty group stands in and is filled on arrival.
platform::ObjectPtr newImage(App& app, platform::Group* parent, const std::string& path,
                             platform::Base base = platform::Base::Resource, float x = 0, float y = 0);

// The image loader's fetch of an address into the temporary directory (once per run); `done`
// hears whether the picture is there, so that `newImage` then shows it at once.
void fetchImage(App& app, const std::string& url, std::function<void(bool present)> done);

// An invisible rectangle that takes taps: the button laid over drawn art.
std::shared_ptr<platform::Rect> newHitArea(App& app, platform::Group* parent, float left, float top, float w, float h,
                                           const std::string& value, const json& params = nullptr);
// A full-screen rectangle that swallows every tap and touch below it.
std::shared_ptr<platform::Rect> newBackdrop(App& app, platform::Group* parent, int r, int g, int b, int alpha);
// The black backdrop of a panel over a scene: it darkens from `from` to 230 of 255 in 200 ms,
// a fade that lasts while its connection, kept in `held`, does.
std::shared_ptr<platform::Rect> newShade(App& app, platform::Group* parent, platform::Connections& held, int from = 0,
                                         platform::easing::Fn ease = platform::easing::linear);

// Panels open by growing from a tenth of their height (with `fadeIn`, also from transparent)
// and close by shrinking back to it while fading out, then `done` runs (an opening's `opened`
// once it stands at full size). The tween lasts while the connection does.
platform::Connection openFromThin(platform::Runtime& rt, const platform::ObjectPtr& obj, double ms,
                                  platform::easing::Fn ease = platform::easing::linear, bool fadeIn = false,
                                  std::function<void()> opened = {});
platform::Connection closeToThin(platform::Runtime& rt, const platform::ObjectPtr& obj, std::function<void()> done);
// Takes an overlay away: its backdrop (if any) fades out while its panel closes, then the whole
// group goes; at once when `animate` is false. The closing runs on by itself: it touches only the
// overlay, whose owner may be gone before it ends.
void dismiss(platform::Runtime& rt, const platform::ObjectPtr& group, const platform::ObjectPtr& backdrop,
             const platform::ObjectPtr& panel, bool animate);
// The same for an overlay kept as a group, its backdrop and its panel: what it registered ends at
// once, and the three are forgotten (the pictures go after the animation).
void closeOverlay(platform::Runtime& rt, platform::Connections& held, std::shared_ptr<platform::Group>& group,
                  std::shared_ptr<platform::Rect>& backdrop, std::shared_ptr<platform::Group>& panel, bool animate);

// Two frames of a figure taking turns: `first` shows alone now, then the two swap every `ms`
// for as long as the connection lasts (or until either picture goes).
platform::Connection frameLoop(platform::Runtime& rt, const platform::ObjectPtr& first,
                               const platform::ObjectPtr& second, double ms);

struct SentenceOptions {
  std::string text;
  platform::Group* group = nullptr;
  float x = 0, y = 0;
  std::optional<float> width;  // lines part between phrases to fit it; default: screen width - 100
  float fontSize = 24;
  double time = 25;  // ms each character takes to fade in
  std::function<void()> listener;  // called once the whole text shows
};

// Text written out one character at a time; the writing stops when the sentence goes.
class Sentence {
 public:
  Sentence(App& app, SentenceOptions options);
  // Writes everything out at once (and calls the listener, once in all).
  void show();
  void setFillColor(int r, int g, int b, int a = 255);
  const std::shared_ptr<platform::Group>& group() const { return group_; }
  std::size_t characters() const { return chars_.size(); }
  bool finished() const { return finished_; }

 private:
  void fadeFrom(std::size_t index);
  void finish();
  App& app_;
  SentenceOptions options_;
  std::shared_ptr<platform::Group> group_;
  std::vector<std::shared_ptr<platform::Text>> chars_;
  bool finished_ = false;
  platform::Connections fades_;
};

std::shared_ptr<Sentence> newSentence(App& app, SentenceOptions options);

}  // namespace game
