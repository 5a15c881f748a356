#include "Module/object.hpp"

#include <algorithm>

#include "Module/fatal.hpp"

namespace game {

const json& Event::operator[](const char* key) const {
  static const json null;
  auto it = fields.find(key);
  return it == fields.end() ? null : *it;
}

std::string Event::text(const char* key) const {
  const json& v = (*this)[key];
  return v.is_string() ? v.get<std::string>() : std::string();
}

bool EventObject::has(const Listener& listener) const {
  return std::find(listnersTable_.begin(), listnersTable_.end(), listener) != listnersTable_.end();
}

int EventObject::addEventListener(const Listener& listener) {
  if (!listener || !*listener) fatal("ERROR : not found listener!");
  if (has(listener)) return -1;
  listnersTable_.push_back(listener);
  return 1;
}

void EventObject::removeEventListener(const Listener& listener) {
  auto it = std::find(listnersTable_.begin(), listnersTable_.end(), listener);
  if (it != listnersTable_.end()) listnersTable_.erase(it);
}

void EventObject::dispatchEvent(const Event& event) {
  const auto snapshot = listnersTable_;
  const std::weak_ptr<int> alive = life_;
  for (const Listener& l : snapshot) {
    if (alive.expired()) return;  // a listener destroyed this object
    if (has(l)) (*l)(event);
  }
}

void ListenerScope::listen(EventObject& target, const Listener& listener) {
  if (target.addEventListener(listener) == 1) entries_.push_back({&target, target.lifetime(), listener});
}

void ListenerScope::clear() {
  auto entries = std::move(entries_);
  entries_.clear();
  for (auto& e : entries)
    if (!e.alive.expired()) e.target->removeEventListener(e.listener);
}

}  // namespace game
