#include "Module/invariants.hpp"

#include <cmath>
#include <filesystem>

#include "App.hpp"
#include "Controller/play.hpp"
#include "Controller/scenes.hpp"
#include "Module/utils.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {

// The counters of the player record and the account: candies, charm points and their limit,
// the tap game's stock and its limit, intimacy, roses.
constexpr const char* kPlayerCounters[] = {"ticket", "sub_ticket", "strength", "strength_limit", "potion",
                                           "potionLimit", "love_point"};

// A counter that is present must be a finite number of zero or more.
std::string counterFault(const json& record, const char* key, const char* where) {
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
  const json& v = record[key];
  if (!v.is_number()) return std::string(where) + " " + key + " is not a number: " + v.dump();
  const double n = v.get<double>();
  if (!std::isfinite(n) || n < 0) return std::string(where) + " " + key + " is " + v.dump();
  return {};
}

}  // namespace

Invariants::Invariants(App& app) : app_(app), damagedAtStart_(undecodableRecords()) {
  frames_ = app.rt.addFrameListener([this](double appMs) {
    const double step = lastFrame_ < 0 ? 0 : appMs - lastFrame_;
    lastFrame_ = appMs;
    const bool asking = app_.rt.native.alertOpen();
    const bool awaited = app_.rt.http().inFlight() > 0 || app_.fnetwork.pending() > 0;
    startIdleMs_ = app_.rt.scenes.currentName() == scenes::start && !asking && !awaited ? startIdleMs_ + step : 0;
    startMostMs_ = std::max(startMostMs_, startIdleMs_);
    // Time behind the modal counts while no alert asks the player anything, from the last answer
    // delivered: one modal may cover several requests in turn, each with its own retries.
    const auto& modal = app_.lib.loadingModalGroup();
    const std::uint64_t delivered = app_.fnetwork.delivered();
    if (!modal || modal->removed() || app_.rt.native.alertOpen() || delivered != deliveredSeen_) {
      deliveredSeen_ = delivered;
      modalWaitMs_ = 0;
      return;
    }
    if (app_.rt.http().inFlight() == 0) modalWaitMs_ += step;
    modalMostMs_ = std::max(modalMostMs_, modalWaitMs_);
  });
}

std::map<std::string, std::string> Invariants::undecodableRecords() const {
  // The copies kept aside, the journals moved to a "bad" folder, pictures and the embedded
  // server's database are not records.
  std::map<std::string, std::string> out;
  std::error_code ec;
  const fs::path documents = app_.rt.settings().documents;
  for (auto it = fs::recursive_directory_iterator(documents, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (it->is_directory(ec) && p.filename() == "bad") it.disable_recursion_pending();
    if (!it->is_regular_file(ec) || (p.extension() != ".txt" && p.extension() != ".json")) continue;
    const auto text = platform::Files::read(p);
    if (!text || decodeOutside(*text).is_discarded()) out[fs::relative(p, documents, ec).string()] = text.value_or("");
  }
  return out;
}

std::vector<std::string> Invariants::failures() const {
  std::vector<std::string> out;
  // A damaged record found at the start is the game's fault only once it has saved over it.
  for (const auto& [name, text] : undecodableRecords()) {
    const auto found = damagedAtStart_.find(name);
    if (found == damagedAtStart_.end() || found->second != text) out.push_back("saved file does not decode: " + name);
  }
  for (const char* key : kPlayerCounters)
    if (auto f = counterFault(app_.playerInfo.playerInfoData, key, "player record"); !f.empty()) out.push_back(f);
  if (auto f = counterFault(app_.user_model.userInfoData, "item", "account"); !f.empty()) out.push_back(f);
  if (const double shown = app_.strength.get(); !std::isfinite(shown) || shown < 0)
    out.push_back("the charm counter holds " + std::to_string(shown));
  const std::string& scene = app_.rt.scenes.currentName();
  if (!app_.scene(scene)) out.push_back("not a scene of the game: \"" + scene + "\"");
  const std::string& overlay = app_.rt.scenes.overlayName();
  if (!overlay.empty() && !app_.scene(overlay)) out.push_back("not an overlay of the game: \"" + overlay + "\"");
  if (modalMostMs_ > kModalMostMs)
    out.push_back("behind the loading modal for " + std::to_string(static_cast<long>(modalMostMs_)) + " ms");
  if (startMostMs_ > kStartIdleMostMs)
    out.push_back("at the start with nothing awaited for " + std::to_string(static_cast<long>(startMostMs_)) + " ms");
  return out;
}

std::vector<std::string> Invariants::places() const {
  std::vector<std::string> out;
  if (app_.review.showing()) out.push_back("review prompt");
  if (app_.remotePopup.showing()) out.push_back("remote popup");
  const auto* home = dynamic_cast<const play*>(app_.scene(scenes::play));
  if (home && app_.rt.scenes.currentName() == scenes::play && home->recoverShowing()) out.push_back("recovery popup");
  return out;
}

}  // namespace game
