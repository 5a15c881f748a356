#pragma once
// Event objects: the app's own observer. Results travel as named events with a JSON payload.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/Connection.hpp"

namespace game {

using json = nlohmann::json;

struct Event {
  std::string name;
  json fields = json::object();  // data, value, params, phase, response, …

  // The named field, or null when absent.
  const json& operator[](const char* key) const;
  std::string text(const char* key) const;  // a string field, or ""
};

using ListenerFn = std::function<void(const Event&)>;
// A listener's identity is the shared callable, so adding the same one twice is detectable.
using Listener = std::shared_ptr<ListenerFn>;
inline Listener makeListener(ListenerFn fn) { return std::make_shared<ListenerFn>(std::move(fn)); }

class EventObject {
 public:
  EventObject() = default;
  EventObject(const EventObject&) = delete;
  EventObject& operator=(const EventObject&) = delete;
  virtual ~EventObject();

  // 1 when added, -1 when that very listener is already registered.
  int addEventListener(const Listener& listener);
  void removeEventListener(const Listener& listener);
  // The scoped form: the listener hears events while the connection lasts.
  platform::Connection listen(ListenerFn fn);
  // Calls every listener registered when the dispatch starts and still registered when its turn comes.
  void dispatchEvent(const Event& event);
  std::size_t listenerCount() const;
  bool has(const Listener& listener) const;

 private:
  struct Entry {
    Listener listener;
    std::shared_ptr<platform::ConnectionSlot> slot;
  };
  std::vector<Entry> listnersTable_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace game
