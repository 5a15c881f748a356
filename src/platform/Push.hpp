#pragma once
// The push service as the desktop has it: started once with the app's credentials, it keeps the
// device's tags and hands every message that reaches the device to the handler given at start.
// No outside service delivers to the desktop; messages come in through `deliver` (the script
// driver's `push` command).
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {

class Trace;

struct PushMessage {
  std::string text;
  nlohmann::json additional;  // the sender's extra data; null when the push has none
};

class PushService {
 public:
  // The name the service goes by, as a message without extra data is titled.
  static constexpr const char* kName = "Solvane Push";
  using Tags = std::map<std::string, std::string>;

  explicit PushService(Trace& trace) : trace_(trace) {}

  void start(const std::string& appKey, const std::string& projectNumber, std::function<void(const PushMessage&)> handler);
  bool started() const { return started_; }
  // The credentials it was started with.
  const std::string& appKey() const { return appKey_; }
  const std::string& projectNumber() const { return projectNumber_; }

  // The tags as the service holds them, to `fn` at once.
  void getTags(const std::function<void(const Tags&)>& fn) const { fn(tags_); }
  void deleteTags(const std::vector<std::string>& keys);
  void sendTag(const std::string& key, const std::string& value);

  // A message reaching the device: to the handler once started; before that it is dropped.
  void deliver(const PushMessage& message);

 private:
  Trace& trace_;
  bool started_ = false;
  std::string appKey_, projectNumber_;
  std::function<void(const PushMessage&)> handler_;
  Tags tags_;
};

}  // namespace platform
