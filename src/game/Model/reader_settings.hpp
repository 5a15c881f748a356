#pragma once
// The player's reading settings, kept in "reader_settings.json" in the documents folder: the
// volumes of music, effects and voices in steps of a tenth, and the auto-advance speed.
#include "Controller/sound.hpp"

namespace game {

class library;

class reader_settings {
 public:
  static constexpr const char* kFile = "reader_settings.json";
  static constexpr int kMaxVolume = 10, kMinSpeed = 1, kMaxSpeed = 5;
  // The settings a player starts with.
  int music = 7, effects = 8, voices = 10, autoSpeed = 3;

  explicit reader_settings(library& lib) : lib_(lib) {}
  // Reads the file; a damaged one is kept aside and the defaults stay. Values out of range are
  // brought into it.
  void load();
  void save();
  sound::Volumes volumes() const;
  // How much longer than at the middle speed auto-advance waits: 1.5 at the slowest, 0.5 at the
  // fastest.
  double autoWaitScale() const { return 1.0 - 0.25 * (autoSpeed - 3); }

 private:
  library& lib_;
};

}  // namespace game
