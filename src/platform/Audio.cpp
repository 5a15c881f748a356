/*
 * Loads sounds, starts and stops their playings, and works out from a file's bytes how long it
 * lasts. The public calls check the handle and clamp their arguments, then leave the work to the
 * backend's hooks; play, stop and fade are traced here, so the backends trace alike. Stop, fade
 * and volume first ask `playingName`, and the hooks count on that check. The measured length
 * decides what `load` accepts and when a recorded playing ends.
 */
#include "Audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "Files.hpp"

namespace platform {

SoundHandle Audio::load(const std::filesystem::path& file, std::string name) {
  const std::optional<std::string> bytes = Files::read(file);
  const double length = bytes ? lengthMs(*bytes) : 0;
  // A length of 0 stands for "not a sound", so a WAV without sample data is turned away here too.
  if (length <= 0) {
    log_.line("audio: cannot load " + file.string() + (bytes ? ": not an MP3 or WAV sound" : ": no such file"));
    return {};
  }
  std::shared_ptr<Sound> sound = make(file);
  sound->name = name.empty() ? file.filename().string() : std::move(name);
  sound->lengthMs = length;
  return sound;
}

// Loop counts below -1 become -1. A start the backend refuses gives 0 and leaves no trace line.
ChannelHandle Audio::play(const SoundHandle& sound, int loops) {
  if (!sound) return 0;
  loops = std::max(loops, -1);
  const ChannelHandle channel = start(sound, loops);
  if (channel) trace_.line("sound play " + sound->name + " " + std::to_string(loops));
  return channel;
}

void Audio::stop(ChannelHandle channel) {
  // Taken before the halt, since afterwards the channel has no name to trace.
  const std::string name = playingName(channel);
  if (name.empty()) return;
  halt(channel);
  trace_.line("sound stop " + name);
}

void Audio::setVolume(ChannelHandle channel, double volume) {
  if (playingName(channel).empty()) return;
  applyVolume(channel, std::clamp(volume, 0.0, 1.0));
}

void Audio::fadeOut(ChannelHandle channel, int ms) {
  // A fade without duration is a plain stop, and is traced as one.
  if (ms <= 0) return stop(channel);
  const std::string name = playingName(channel);
  if (name.empty()) return;
  fade(channel, ms);
  trace_.line("sound fade " + name + " " + std::to_string(ms));
}

// ---- MixerAudio ----

namespace {
constexpr int kMixerChannels = 16;  // room for a music loop, the roulette loop, voices and effects

// Decoded at its first playing; a file that does not decode is reported once and stays silent.
struct MixerSound final : Sound {
  explicit MixerSound(std::filesystem::path f) : file(std::move(f)) {}
  ~MixerSound() override { Mix_FreeChunk(chunk); }
  std::filesystem::path file;
  mutable Mix_Chunk* chunk = nullptr;
  mutable bool failed = false;
};
}  // namespace

MixerAudio::~MixerAudio() {
  // In the other states there is nothing to undo: `open` has already shut down whatever it started
  // before failing.
  if (state_ != State::Open) return;
  Mix_HaltChannel(-1);
  // Sounds held only by their slot free their chunks here, while the mixer is still open.
  slots_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::open() {
  if (state_ != State::Closed) return state_ == State::Open;
  // Set before the first step that can fail, so each early return leaves it and later calls give
  // false without trying or logging again.
  state_ = State::Silent;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.line(std::string("audio: no sound device, the game stays silent: ") + SDL_GetError());
    return false;
  }
  // Not fatal: the device still opens, and WAV sounds can play without this decoder.
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log_.line(std::string("audio: no MP3 decoder: ") + Mix_GetError());
  // Mono, as every sound of the game is: decoded sounds take half the memory.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 1, 1024) != 0) {
    log_.line(std::string("audio: cannot open the sound device, the game stays silent: ") + Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  slots_.resize(static_cast<std::size_t>(Mix_AllocateChannels(kMixerChannels)));
  state_ = State::Open;
  return true;
}

std::shared_ptr<Sound> MixerAudio::make(const std::filesystem::path& file) {
  return std::make_shared<MixerSound>(file);
}

ChannelHandle MixerAudio::start(const SoundHandle& sound, int loops) {
  // The cast holds only for sounds made by this backend's `make`; `play` has already turned away
  // empty handles.
  const auto& s = static_cast<const MixerSound&>(*sound);
  if (!open() || s.failed) return 0;
  if (!s.chunk && !(s.chunk = Mix_LoadWAV(s.file.c_str()))) {
    s.failed = true;
    log_.line("audio: cannot decode " + s.file.string() + ": " + Mix_GetError());
    return 0;
  }
  const int ch = Mix_PlayChannel(-1, s.chunk, loops);
  if (ch < 0) {
    log_.line("audio: every channel is busy, " + sound->name + " not played");
    return 0;
  }
  // The slot must hold the sound as long as the channel plays its chunk, as the caller may drop
  // its own handle at once.
  slots_[static_cast<std::size_t>(ch)] = {next_, sound};
  return next_++;
}

int MixerAudio::channelOf(ChannelHandle channel) const {
  // Slots not used yet also carry 0, so without this test handle 0 would match one of them.
  if (channel == 0) return -1;
  // A slot keeps its handle after the sound has ended, so a match counts only while the mixer
  // channel is still playing.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].channel == channel) return Mix_Playing(static_cast<int>(i)) ? static_cast<int>(i) : -1;
  return -1;
}

// SDL_mixer takes -1 to mean every channel, so this and `fade` may be called only for a handle
// that is playing.
void MixerAudio::halt(ChannelHandle channel) { Mix_HaltChannel(channelOf(channel)); }

void MixerAudio::fade(ChannelHandle channel, int ms) { Mix_FadeOutChannel(channelOf(channel), ms); }

void MixerAudio::applyVolume(ChannelHandle channel, double volume) {
  if (const int ch = channelOf(channel); ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

std::string MixerAudio::playingName(ChannelHandle channel) const {
  const int ch = channelOf(channel);
  return ch < 0 ? std::string() : slots_[static_cast<std::size_t>(ch)].sound->name;
}

// ---- the length of a sound file ----

namespace {
// Little-endian, read from the highest byte down: 44 AC 00 00 gives 44100. The caller makes sure
// four bytes are there.
std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Walks the chunks after the 12-byte RIFF header. At 88200 bytes a second, 176400 bytes of data
// last 2000 ms. The format chunk must come before the data, else the result is 0.
double wavLengthMs(const std::string& b) {
  std::uint32_t byteRate = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = le32(b, at + 4);
    if (b.compare(at, 4, "fmt ") == 0 && at + 20 <= b.size()) byteRate = le32(b, at + 16);
    // The stated size is capped at the bytes present, so a file cut short counts only what it
    // holds.
    if (b.compare(at, 4, "data") == 0)
      return byteRate ? 1000.0 * std::min<double>(size, b.size() - at - 8) / byteRate : 0;
    // Chunks of odd size are followed by one padding byte that their size leaves out.
    at += 8 + size + (size & 1);
  }
  return 0;
}

// Counts MPEG layer III frames from the first one, after a leading ID3v2 tag. An encoder's
// information frame ("Xing" or "Info") holds no sound; its LAME part tells how many samples the
// encoder added before and after the sound, which players leave out.
double mp3LengthMs(const std::string& b) {
  static constexpr int kKbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kKbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  static constexpr int kRate[3] = {44100, 48000, 32000};
  // Reads past the end give 0, so the header and tag fields below need no bounds check of their
  // own.
  const auto byte = [&](std::size_t i) -> std::size_t { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; };
  std::size_t at = 0;
  if (b.compare(0, 3, "ID3") == 0) {
    // Each size byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257, so the frames start at
    // 267 without a footer.
    const std::size_t size = (byte(6) & 0x7f) << 21 | (byte(7) & 0x7f) << 14 | (byte(8) & 0x7f) << 7 | (byte(9) & 0x7f);
    at = 10 + size + (byte(5) & 0x10 ? 10 : 0);  // and a footer when flagged
  }
  double samples = 0, rate = 0;
  for (bool first = true; at + 4 <= b.size(); first = false) {
    const std::size_t h1 = byte(at + 1), h2 = byte(at + 2);
    const std::size_t version = (h1 >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    // The first bytes that are no layer III header end the count, as a tag after the last frame
    // does.
    if (byte(at) != 0xff || (h1 & 0xe0) != 0xe0 || version == 1 || ((h1 >> 1) & 3) != 1) break;
    const bool mpeg1 = version == 3;
    const int kbps = (mpeg1 ? kKbps1 : kKbps2)[h2 >> 4];
    const std::size_t rateIndex = (h2 >> 2) & 3;
    if (kbps == 0 || rateIndex == 3) break;
    rate = kRate[rateIndex] / (mpeg1 ? 1.0 : version == 2 ? 2.0 : 4.0);
    // In bytes, rounded down, plus one when the padding bit is set: 128 kbps at 44100 Hz gives 417
    // or 418.
    const auto length = static_cast<std::size_t>((mpeg1 ? 144 : 72) * kbps * 1000 / rate) + ((h2 >> 1) & 1);
    const std::string_view frame = std::string_view(b).substr(at, length);
    // `find` gives a huge value when a word is missing, so the smaller result is the one found.
    // Beyond the first 64 bytes a match is taken for sound data.
    const std::size_t tag = std::min(frame.find("Xing"), frame.find("Info"));
    if (first && tag < 64) {
      // The tag's flags say which of frame count, byte count, seek table and quality follow.
      const std::size_t flags = byte(at + tag + 7);
      // Past the four-letter word and four flag bytes; with all four flags set, another 112 bytes
      // are skipped.
      std::size_t lame = at + tag + 8;
      for (const auto& [bit, size] : {std::pair<std::size_t, std::size_t>{1, 4}, {2, 4}, {4, 100}, {8, 4}})
        if (flags & bit) lame += size;
      if (lame + 24 <= b.size() && b.compare(lame, 4, "LAME") == 0) {
        // Two 12-bit numbers share three bytes: 24 04 50 (hex) means 576 samples before and 1104
        // after.
        const std::size_t before = byte(lame + 21) << 4 | byte(lame + 22) >> 4;
        const std::size_t after = (byte(lame + 22) & 0xf) << 8 | byte(lame + 23);
        // The total goes below zero until enough frames are added, hence the floor at the end.
        samples -= static_cast<double>(before + after);
      }
    } else {
      samples += mpeg1 ? 1152 : 576;
    }
    at += length;
  }
  // The rate is still 0 when no valid frame was found.
  return rate > 0 ? 1000.0 * std::max(samples, 0.0) / rate : 0;
}
}  // namespace

double Audio::lengthMs(const std::string& bytes) {
  if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0)
    return wavLengthMs(bytes);
  return mp3LengthMs(bytes);
}

// ---- RecordingAudio ----

void RecordingAudio::record(Event::Kind kind, const std::string& name, int value, ChannelHandle channel) {
  events_.push_back({now_(), kind, name, value, channel});
}

// An ended playing stays listed until the next `start`, so the clock decides, not mere presence.
// That `start` may also move the entries, so don't keep the pointer.
RecordingAudio::Playing* RecordingAudio::find(ChannelHandle channel) {
  const double now = now_();
  for (Playing& p : channels_)
    if (p.channel == channel) return now < p.endMs ? &p : nullptr;
  return nullptr;
}

ChannelHandle RecordingAudio::start(const SoundHandle& sound, int loops) {
  const double now = now_();
  std::erase_if(channels_, [&](const Playing& p) { return p.endMs <= now; });
  // `loops` counts repeats after the first playing: 500 ms with 2 loops ends 1500 ms from now.
  const double end = loops < 0 ? std::numeric_limits<double>::infinity() : now + sound->lengthMs * (loops + 1);
  channels_.push_back({next_, sound->name, end});
  record(Event::Kind::Play, sound->name, loops, next_);
  return next_++;
}

void RecordingAudio::halt(ChannelHandle channel) {
  Playing* p = find(channel);
  record(Event::Kind::Stop, p->name, 0, channel);
  // Ending it now is enough, as a playing counts only while the clock is before its end.
  p->endMs = now_();
}

void RecordingAudio::fade(ChannelHandle channel, int ms) {
  Playing* p = find(channel);
  record(Event::Kind::Fade, p->name, ms, channel);
  // A fade never prolongs a sound: with 200 ms left, a 500 ms fade still ends after 200.
  p->endMs = std::min(p->endMs, now_() + ms);
}

void RecordingAudio::applyVolume(ChannelHandle channel, double volume) { find(channel)->volume = volume; }

double RecordingAudio::volumeOf(ChannelHandle channel) {
  const Playing* p = find(channel);
  return p ? p->volume : -1;
}

std::string RecordingAudio::playingName(ChannelHandle channel) const {
  const double now = now_();
  for (const Playing& p : channels_)
    if (p.channel == channel && now < p.endMs) return p.name;
  return {};
}

std::vector<std::string> RecordingAudio::playing() const {
  const double now = now_();
  std::vector<std::string> names;
  for (const Playing& p : channels_)
    if (now < p.endMs) names.push_back(p.name);
  return names;
}

}  // namespace platform
