/*
 * Delivers named events to registered listeners. Each registration pairs a callable with a shared
 * slot whose active flag says whether it still counts; removal or destruction clears the flag, and
 * the next dispatch drops cleared entries before calling the rest.
 */
#include "Module/object.hpp"

#include <algorithm>

#include "Module/fatal.hpp"

namespace game {

const json& Event::operator[](const char* key) const {
  // Static, so the reference returned for an absent field stays valid after the call.
  static const json null;
  auto it = fields.find(key);
  return it == fields.end() ? null : *it;
}

std::string Event::text(const char* key) const {
  const json& v = (*this)[key];
  return v.is_string() ? v.get<std::string>() : std::string();
}

EventObject::~EventObject() {
  for (auto& e : listnersTable_) e.slot->active = false;
}

bool EventObject::has(const Listener& listener) const {
  return std::any_of(listnersTable_.begin(), listnersTable_.end(),
                     [&](const Entry& e) { return e.slot->active && e.listener == listener; });
}

std::size_t EventObject::listenerCount() const {
  return static_cast<std::size_t>(
      std::count_if(listnersTable_.begin(), listnersTable_.end(), [](const Entry& e) { return e.slot->active; }));
}

int EventObject::addEventListener(const Listener& listener) {
  if (!listener || !*listener) fatal("ERROR : not found listener!");
  if (has(listener)) return -1;
  listnersTable_.push_back({listener, std::make_shared<platform::ConnectionSlot>()});
  return 1;
}

void EventObject::removeEventListener(const Listener& listener) {
  for (auto& e : listnersTable_)
    if (e.listener == listener) e.slot->active = false;
  std::erase_if(listnersTable_, [](const Entry& e) { return !e.slot->active; });
}

// Each call wraps fn in a new callable, so the duplicate check of addEventListener does not apply:
// the same function given twice is heard twice.
platform::Connection EventObject::listen(ListenerFn fn) {
  if (!fn) fatal("ERROR : not found listener!");
  auto slot = std::make_shared<platform::ConnectionSlot>();
  listnersTable_.push_back({std::make_shared<ListenerFn>(std::move(fn)), slot});
  return platform::Connection(slot);
}

void EventObject::dispatchEvent(const Event& event) {
  std::erase_if(listnersTable_, [](const Entry& e) { return !e.slot->active; });
  // Listeners may add or remove others while the loop runs. The copy keeps it valid; a listener
  // added meanwhile first hears the next event.
  const auto snapshot = listnersTable_;
  const std::weak_ptr<int> alive = life_;
  for (const Entry& e : snapshot) {
    if (alive.expired()) return;  // a listener destroyed this object
    if (e.slot->active) (*e.listener)(event);
  }
}

}  // namespace game
