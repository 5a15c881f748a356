#pragma once
// One ad service behind the ad dispatcher. It shows, loads and takes away placements the
// dispatcher routes to it, and reports through `report`, which the dispatcher relays unchanged to
// the scenes.
#include <functional>
#include <string>

#include "Module/object.hpp"

namespace game {

struct App;

class adAdapter {
 public:
  using Report = std::function<void(const Event&)>;
  adAdapter(App& app, Report report) : app_(app), report_(std::move(report)) {}
  virtual ~adAdapter() = default;
  adAdapter(const adAdapter&) = delete;
  adAdapter& operator=(const adAdapter&) = delete;

  virtual void show(const std::string& placement, const json& option) = 0;
  virtual void remove(const std::string& placement) = 0;
  virtual void prepare(const std::string&) {}
  // Moves a placement out of view without destroying it, and back.
  virtual void unreveal(const std::string&) {}
  virtual void reveal(const std::string&) {}

 protected:
  App& app_;
  Report report_;
};

}  // namespace game
