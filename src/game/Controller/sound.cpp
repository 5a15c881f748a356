/*
 * Loads sounds and tracks the channels that play for a while. The bank is filled on construction,
 * the avatar voices by `init`, and music files on first request. Playback goes through `start`,
 * which applies the volume of the sound's kind. A slot holding 0 is free, and the loops rely on
 * that.
 */
#include "Controller/sound.hpp"

namespace game {

namespace {
const platform::SoundHandle kNone;
}  // namespace

sound::sound(platform::Audio& audio, platform::Timers& timers, platform::Random& random,
             std::filesystem::path audioDir, const platform::DeviceInfo& device)
    : audio_(audio), timers_(timers), random_(random), dir_(std::move(audioDir)), simulator_(device.simulator) {
  for (const char* name : {"push", "home", "album", "charge", "potion", "tutorial", "roulette"})
    bank_[name] = load(std::string(name) + ".mp3");
}

platform::SoundHandle sound::load(const std::string& relativePath) {
  return audio_.load(dir_ / relativePath, relativePath);
}

const platform::SoundHandle& sound::entry(std::string_view name) const {
  const auto found = bank_.find(name);
  return found == bank_.end() ? kNone : found->second;
}

const platform::SoundHandle& sound::storySound(int number) const {
  // Number 1 gives index 0; 0 would wrap to a huge index, so the return also tests `number`.
  const auto index = static_cast<std::size_t>(number) - 1;  // numbers count from 1
  return number >= 1 && index < story.size() ? story[index] : kNone;
}

const platform::SoundHandle& sound::music(const std::string& relativePath) {
  // Map entries stay put as others are added, so returned references remain valid.
  const auto found = music_.find(relativePath);
  if (found != music_.end()) return found->second;
  return music_[relativePath] = load(relativePath);
}

void sound::init() {
  // Without the clear, a second `init` would leave twelve voices, not six.
  avatar.clear();
  for (int i = 1; i <= 6; ++i) avatar.push_back(load("avatar/" + std::to_string(i) + ".mp3"));
}

void sound::loopPlay(const platform::SoundHandle& handle) {
  if (loopPlayer || !handle || simulator_) return;
  loopPlayer = start(handle, -1, volumes_.music);
}

platform::ChannelHandle sound::start(const platform::SoundHandle& handle, int loops, double volume) {
  const platform::ChannelHandle channel = audio_.play(handle, loops);
  audio_.setVolume(channel, volume);
  return channel;
}

void sound::setVolumes(const Volumes& volumes) {
  volumes_ = volumes;
  audio_.setVolume(loopPlayer, volumes_.music);
  audio_.setVolume(roulette_player, volumes_.effects);
  audio_.setVolume(randomPlayer, volumes_.voices);
}

void sound::changeLoop(const platform::SoundHandle& handle) {
  stop(loopPlayer);
  // `loopPlay` refuses while the slot is non-zero, so it must be cleared first.
  loopPlayer = 0;
  loopPlay(handle);
}

platform::ChannelHandle sound::play(const platform::SoundHandle& handle) { return start(handle, 0, volumes_.effects); }

void sound::stop(platform::ChannelHandle channel) {
  if (channel) audio_.stop(channel);
}

platform::ChannelHandle sound::play_random() {
  stop(randomPlayer);
  randomPlayer = 0;
  if (avatar.empty()) return 0;
  const auto pick = random_.range(1, static_cast<long long>(avatar.size()));
  randomPlayer = start(avatar[static_cast<std::size_t>(pick - 1)], 0, volumes_.voices);
  return randomPlayer;
}

void sound::play_roulette() {
  stop(roulette_player);
  roulette_player = start(entry("roulette"), -1, volumes_.effects);
}

void sound::stop_roulette(double ms) {
  const platform::ChannelHandle channel = roulette_player;
  if (!audio_.isPlaying(channel)) return;
  // Freeing the slot lets a new roulette start during the fade; the timer therefore captures the
  // old channel itself. With `ms` 1000, it waits 400 and fades over 600.
  roulette_player = 0;
  rouletteFading_ = channel;
  const int fadeMs = static_cast<int>(ms * 0.6);
  rouletteFade_ = timers_.performWithDelay(
      ms * 0.4, [this, channel, fadeMs](const platform::Timers::Fired&) { audio_.fadeOut(channel, fadeMs); });
}

void sound::halt_roulette() {
  // Cancels a fade still waiting, so it cannot act later on a stopped channel.
  rouletteFade_.disconnect();
  stop(roulette_player);
  stop(rouletteFading_);
  roulette_player = rouletteFading_ = 0;
}

}  // namespace game
