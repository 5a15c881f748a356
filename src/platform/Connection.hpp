#pragma once
// What every registration hands back (a timer, a transition, a frame, system, touch or tap
// listener, a game event listener): the registration lasts while its connection does, or
// until the registry ends it (a timer's last firing, a finished transition, a removed object).
// A registry keeps one slot per registration and the connection only a weak reference to it,
// so a connection outliving its registry, or the other way round, is harmless.
#include <memory>
#include <utility>
#include <vector>

namespace platform {

struct ConnectionSlot {
  bool active = true;
};

class [[nodiscard]] Connection {
 public:
  Connection() = default;
  explicit Connection(std::weak_ptr<ConnectionSlot> slot) : slot_(std::move(slot)) {}
  Connection(Connection&& other) noexcept : slot_(std::exchange(other.slot_, {})) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      disconnect();
      slot_ = std::exchange(other.slot_, {});
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { disconnect(); }

  // Ends the registration now; nothing it registered runs again. Safe to call twice.
  void disconnect() {
    if (auto slot = slot_.lock()) slot->active = false;
    slot_.reset();
  }
  // Leaves the registration to its registry alone: for work that must outlive whoever started it
  // (a picture saved after its scene has gone) or that its object ends (a tween of a view's panel).
  void release() { slot_.reset(); }
  bool connected() const {
    auto slot = slot_.lock();
    return slot && slot->active;
  }

 private:
  std::weak_ptr<ConnectionSlot> slot_;
};

// Connections kept together and ended together: a view's or a widget's registrations.
class Connections {
 public:
  void add(Connection c) { held_.push_back(std::move(c)); }
  Connections& operator+=(Connection c) {
    add(std::move(c));
    return *this;
  }
  // Ends them all, the latest first.
  void clear() {
    while (!held_.empty()) held_.pop_back();
  }
  ~Connections() { clear(); }

 private:
  std::vector<Connection> held_;
};

// A list of listeners of one kind. Calls go over a snapshot: a listener may add or disconnect
// listeners while it runs, and one disconnected meanwhile is skipped.
template <class Fn>
class ListenerList {
 public:
  Connection add(Fn fn) {
    auto slot = std::make_shared<ConnectionSlot>();
    entries_.push_back({slot, std::make_shared<Fn>(std::move(fn))});
    return Connection(slot);
  }
  // Calls `visit(fn)` for each active listener until one returns true; returns whether one did.
  template <class Visit>
  bool until(Visit&& visit) {
    prune();
    const auto snapshot = entries_;
    for (const auto& e : snapshot)
      if (e.slot->active && visit(*e.fn)) return true;
    return false;
  }
  // Calls `visit(fn)` for each active listener.
  template <class Visit>
  void each(Visit&& visit) {
    until([&](Fn& fn) {
      visit(fn);
      return false;
    });
  }
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.slot->active ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }
  // Ends every registration (an object removed for good).
  void clear() {
    for (auto& e : entries_) e.slot->active = false;
    entries_.clear();
  }

 private:
  struct Entry {
    std::shared_ptr<ConnectionSlot> slot;
    std::shared_ptr<Fn> fn;
  };
  void prune() {
    std::erase_if(entries_, [](const Entry& e) { return !e.slot->active; });
  }
  std::vector<Entry> entries_;
};

}  // namespace platform
