/*
 * Keeps the credentials, the handler and the tags in memory and traces what the app asks of the
 * service; a delivered message is traced first and then handed on, provided that start has run.
 */
#include "Push.hpp"

#include "Trace.hpp"

namespace platform {

void PushService::start(const std::string& appKey, const std::string& projectNumber,
                        std::function<void(const PushMessage&)> handler) {
  appKey_ = appKey;
  projectNumber_ = projectNumber;
  handler_ = std::move(handler);
  started_ = true;
  trace_.line("push start");
}

void PushService::deleteTags(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    tags_.erase(key);
    trace_.line("push tag delete " + key);
  }
}

void PushService::sendTag(const std::string& key, const std::string& value) {
  tags_[key] = value;
  trace_.line("push tag send " + key + " " + value);
}

void PushService::deliver(const PushMessage& message) {
  trace_.line("push message " + Trace::quote(message.text));
  // The handler may be empty even after start, and calling an empty std::function throws.
  if (started_ && handler_) handler_(message);
}

}  // namespace platform
