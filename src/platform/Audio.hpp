#pragma once
// Sound effects and music loops. `MixerAudio` plays through the sound card (SDL_mixer);
// `RecordingAudio` is heard by no one and keeps a record of what played, for tests and traces.
// Both write the same trace lines: "sound play NAME LOOPS", "sound stop NAME", "sound fade NAME MS".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Log.hpp"
#include "Trace.hpp"

namespace platform {

// A sound file that was found and is an MP3 or WAV; a backend may derive its own form.
struct Sound {
  virtual ~Sound() = default;
  std::string name;     // how traces and records call it
  double lengthMs = 0;  // one playing, as players count it
};
// Shared and cheap to copy; empty when the file could not be loaded.
using SoundHandle = std::shared_ptr<const Sound>;
// One playing of a sound; 0 means nothing played. A handle never names a later playing.
using ChannelHandle = std::uint64_t;

class Audio {
 public:
  Audio(Log& log, Trace& trace) : log_(log), trace_(trace) {}
  virtual ~Audio() = default;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Reads a sound file (MP3 or WAV). `name` is how traces call it (the file name when empty).
  // A missing file, or one that is no MP3 or WAV, gives an empty handle and one line on the log.
  SoundHandle load(const std::filesystem::path& file, std::string name = {});
  // Plays a sound of this backend once (`loops` 0), `loops` more times, or for ever (-1).
  ChannelHandle play(const SoundHandle& sound, int loops = 0);
  // Both do nothing when the channel is not playing.
  void stop(ChannelHandle channel);
  void fadeOut(ChannelHandle channel, int ms);
  bool isPlaying(ChannelHandle channel) const { return !playingName(channel).empty(); }
  // The loudness of one playing, 0 (silent) to 1 (as recorded); nothing when it is not playing.
  void setVolume(ChannelHandle channel, double volume);

  // The length in milliseconds of an MP3 (MPEG layer III) or WAV file's bytes; 0 when they are
  // neither.
  static double lengthMs(const std::string& bytes);

 protected:
  // The backend's form of a file that `load` found to be a sound.
  virtual std::shared_ptr<Sound> make(const std::filesystem::path& file) = 0;
  virtual ChannelHandle start(const SoundHandle& sound, int loops) = 0;
  virtual void halt(ChannelHandle channel) = 0;
  virtual void fade(ChannelHandle channel, int ms) = 0;
  virtual void applyVolume(ChannelHandle channel, double volume) = 0;
  // The name of the sound a channel plays (empty when it plays nothing).
  virtual std::string playingName(ChannelHandle channel) const = 0;

  Log& log_;

 private:
  Trace& trace_;
};

// The sound card through SDL_mixer. The device opens at the first playing and a sound is decoded
// at its first playing, so starting the game costs neither. When no device can be opened it says
// so once on the log and stays silent.
class MixerAudio final : public Audio {
 public:
  using Audio::Audio;
  ~MixerAudio() override;

 private:
  std::shared_ptr<Sound> make(const std::filesystem::path& file) override;
  ChannelHandle start(const SoundHandle& sound, int loops) override;
  void halt(ChannelHandle channel) override;
  void fade(ChannelHandle channel, int ms) override;
  void applyVolume(ChannelHandle channel, double volume) override;
  std::string playingName(ChannelHandle channel) const override;
  bool open();
  int channelOf(ChannelHandle channel) const;  // the mixer channel, or -1 when it plays nothing

  enum class State { Closed, Open, Silent };
  State state_ = State::Closed;
  // Per mixer channel: the playing that last started there, holding its sound alive.
  struct Slot {
    ChannelHandle channel = 0;
    SoundHandle sound;
  };
  std::vector<Slot> slots_;
  ChannelHandle next_ = 1;
};

// Plays nothing aloud. A sound played once ends after its length on the given clock (the app
// clock) as it would on a sound card, and fades end when their time is up.
class RecordingAudio final : public Audio {
 public:
  using Clock = std::function<double()>;
  RecordingAudio(Log& log, Trace& trace, Clock now) : Audio(log, trace), now_(std::move(now)) {}

  struct Event {
    enum class Kind { Play, Stop, Fade };
    double atMs;
    Kind kind;
    std::string name;
    int value;  // loops for Play, milliseconds for Fade, 0 for Stop
    ChannelHandle channel;
    bool operator==(const Event&) const = default;
  };
  const std::vector<Event>& events() const { return events_; }
  // The names of the sounds playing now, oldest first.
  std::vector<std::string> playing() const;
  // The volume a playing was last given (1 unless set); -1 when it is not playing.
  double volumeOf(ChannelHandle channel);

 private:
  std::shared_ptr<Sound> make(const std::filesystem::path&) override { return std::make_shared<Sound>(); }
  ChannelHandle start(const SoundHandle& sound, int loops) override;
  void halt(ChannelHandle channel) override;
  void fade(ChannelHandle channel, int ms) override;
  void applyVolume(ChannelHandle channel, double volume) override;
  std::string playingName(ChannelHandle channel) const override;

  struct Playing {
    ChannelHandle channel;
    std::string name;
    double endMs;  // when it falls silent by itself or by a fade (infinity while it loops for ever)
    double volume = 1;
  };
  Playing* find(ChannelHandle channel);  // null when it is not playing
  void record(Event::Kind kind, const std::string& name, int value, ChannelHandle channel);

  Clock now_;
  std::vector<Event> events_;
  std::vector<Playing> channels_;
  ChannelHandle next_ = 1;
};

}  // namespace platform
