#pragma once
// The sound controller: the bank of the game's sounds and the three things that play for a
// while (the background loop, the last avatar voice, the roulette loop).
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.hpp"
#include "platform/Random.hpp"
#include "platform/Settings.hpp"
#include "platform/Timers.hpp"

namespace game {

class sound {
 public:
  // Loads the bank from `audioDir` (the resources' "Audio/" folder).
  sound(platform::Audio& audio, platform::Timers& timers, platform::Random& random, std::filesystem::path audioDir,
        const platform::DeviceInfo& device);

  // A sound of the bank by name: "push" (every button), "home", "album", "charge", "potion",
  // "tutorial", "roulette"; empty for any other name.
  const platform::SoundHandle& entry(std::string_view name) const;
  // The avatar voices 1–6, loaded by `init`.
  std::vector<platform::SoundHandle> avatar;
  // The story's sounds, looked up by a story line's sound number: none are shipped, so the
  // look-up finds nothing and the line stays silent.
  std::vector<platform::SoundHandle> story;
  const platform::SoundHandle& storySound(int number) const;
  // A music file under the folder ("bgm/3.mp3"), loaded the first time and kept.
  const platform::SoundHandle& music(const std::string& relativePath);

  // What plays for a while; 0 when nothing. Whoever stops one clears it.
  platform::ChannelHandle loopPlayer = 0;       // the background loop
  platform::ChannelHandle randomPlayer = 0;     // the last avatar voice
  platform::ChannelHandle roulette_player = 0;  // the roulette loop

  // How loud each kind plays, 0 to 1: music (the background loop), effects (buttons, the
  // story's sounds, the roulette) and voices (the avatar's).
  struct Volumes {
    double music = 0.7, effects = 0.8, voices = 1.0;
  };
  // Takes effect at once on what plays for a while and on everything played from now on.
  void setVolumes(const Volumes& volumes);
  const Volumes& volumes() const { return volumes_; }

  // Loads the avatar voices.
  void init();
  // Loops `handle` for ever as the background loop, only when none is kept, a handle is given
  // and this is no simulator.
  void loopPlay(const platform::SoundHandle& handle);
  void loopPlayPath(const std::string& relativePath) { loopPlay(music(relativePath)); }
  // Stops the background loop and loops `handle` in its place, as every scene does on entry.
  void changeLoop(const platform::SoundHandle& handle);
  // Plays once; 0 when nothing played.
  platform::ChannelHandle play(const platform::SoundHandle& handle);
  // Stops a playing, if one is given; the caller clears its own slot.
  void stop(platform::ChannelHandle channel);
  // Stops the last avatar voice and plays one of the six at random.
  platform::ChannelHandle play_random();
  // Loops the roulette sound for ever (in place of one still kept).
  void play_roulette();
  // Lets the roulette loop play on for 40 % of `ms`, then fades it out over the rest; the slot is
  // free at once.
  void stop_roulette(double ms);
  // Silences the roulette loop at once, also one that `stop_roulette` is letting fade, so that
  // nothing of it follows the player out of the roulette.
  void halt_roulette();

 private:
  platform::SoundHandle load(const std::string& relativePath);

  // Plays `handle` `loops` more times at `volume`.
  platform::ChannelHandle start(const platform::SoundHandle& handle, int loops, double volume);

  platform::Audio& audio_;
  Volumes volumes_;
  platform::Timers& timers_;
  platform::Random& random_;
  std::filesystem::path dir_;
  bool simulator_;
  std::map<std::string, platform::SoundHandle, std::less<>> bank_;
  std::map<std::string, platform::SoundHandle> music_;
  platform::ChannelHandle rouletteFading_ = 0;  // the roulette loop `stop_roulette` let go
  platform::Connection rouletteFade_;           // its fade, waiting for the 40 %
};

}  // namespace game
