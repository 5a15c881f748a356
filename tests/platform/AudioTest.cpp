/*
 * Tests the two audio backends on one shared fixture that collects log lines and trace output. The
 * recording backend takes its time from the test clock, so lengths, loops, fades and their
 * recorded events can be checked to within a few frames. The mixer backend runs on an SDL driver
 * chosen through the environment, which has to be set before the backend is made and is put back
 * after the test. Sounds come from shipped files or from small WAV files built in memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/Audio.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;
namespace fs = std::filesystem;

namespace {

// A WAV file of silence, `ms` long (8 kHz, mono, 16-bit; PCM unless another format is named).
std::string silentWav(int ms, std::uint32_t format = 1) {
  // Writes the low n bytes of v, lowest first, as WAV headers need: 8000 in four bytes is 40 1F 00
  // 00.
  const auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
  };
  // 8000 samples a second of 2 bytes each are 16 bytes per ms, so 250 ms give 4000 bytes.
  const auto data = static_cast<std::uint32_t>(16 * ms);
  // The RIFF size counts what follows its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and
  // 8 for the data chunk's header make 36, plus the samples.
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(format, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
         le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

fs::path shipped(const std::string& name) { return fs::path(SOLVANE_TEST_RESOURCES) / "Audio" / name; }

// Kept by hand: a sound that is not listed here is not decoded by the test below.
const char* const kShipped[] = {"push.mp3",     "potion.mp3",   "home.mp3",     "album.mp3",    "charge.mp3",
                                "tutorial.mp3", "roulette.mp3", "avatar/1.mp3", "avatar/2.mp3", "avatar/3.mp3",
                                "avatar/4.mp3", "avatar/5.mp3", "avatar/6.mp3", "bgm/1.mp3",    "bgm/2.mp3",
                                "bgm/3.mp3",    "bgm/4.mp3",    "bgm/5.mp3",    "bgm/6.mp3"};

}  // namespace

// Collects log lines and trace text separately, so a test can tell a reported problem from a
// recorded playing.
struct AudioTest : RuntimeFixture {
  std::vector<std::string> logged;
  std::ostringstream traced;
  void SetUp() override {
    rt.log.setSink([this](const std::string& line) { logged.push_back(line); });
    rt.trace.enable(traced);
  }
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path file = dir.path() / name;
    // A failed write is reported here, so that it is not mistaken for a fault in loading.
    EXPECT_TRUE(Files::writeAtomic(file, bytes));
    return file;
  }
  std::vector<std::string> traceLines() const {
    std::vector<std::string> lines;
    std::istringstream in(traced.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

struct RecordingAudioTest : AudioTest {
  // Takes the time from the runtime's clock, so playings end when a test advances that clock and
  // not in real time.
  RecordingAudio audio{rt.log, rt.trace, [this] { return rt.appMillis(); }};
};

TEST_F(RecordingAudioTest, ReadsTheLengthOfWavAndMp3Files) {
  EXPECT_DOUBLE_EQ(Audio::lengthMs(silentWav(250)), 250);
  // As players count it: without the samples the encoder added at either end.
  EXPECT_NEAR(Audio::lengthMs(*Files::read(shipped("push.mp3"))), 80, 0.01);
  EXPECT_NEAR(Audio::lengthMs(*Files::read(shipped("home.mp3"))), 24000, 0.01);
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside the third string; as a plain C string it would end
  // after the 04 byte. That row is a RIFF header without chunks, and the last holds no more than
  // the first two bytes of an MP3 frame. All of them must give length 0.
  for (const std::string& bytes : {""s, "hello, not a sound"s, "RIFF\x04\0\0\0WAVE"s, "\xff\xfb"s})
    EXPECT_EQ(Audio::lengthMs(bytes), 0) << bytes;
}

TEST_F(RecordingAudioTest, MissingOrUndecodableFileGivesAnEmptyHandleAndOneLogLine) {
  const fs::path files[] = {dir.path() / "missing.mp3", write("notes.mp3", "not a sound")};
  for (const fs::path& file : files) {
    // The log keeps growing over both files, so the one new line is counted from here.
    const std::size_t before = logged.size();
    const SoundHandle sound = audio.load(file);
    EXPECT_FALSE(sound) << file;
    EXPECT_EQ(logged.size(), before + 1) << file;
    EXPECT_NE(logged.back().find(file.string()), std::string::npos);
    // An empty handle may be played: it gives channel 0, and no event or trace line comes of it,
    // as the checks after the loop show.
    EXPECT_EQ(audio.play(sound, -1), 0u);
  }
  EXPECT_TRUE(audio.events().empty());
  EXPECT_TRUE(traced.str().empty());
}

// A sound played once, or a number of times more, ends by itself on the clock; one played for
// ever does not.
TEST_F(RecordingAudioTest, PlayingsEndAfterTheirLoopsOnTheClock) {
  const SoundHandle sound = audio.load(write("beep.wav", silentWav(250)));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->name, "beep.wav");
  // loops counts the repeats after the first playing: 2 means three times 250 ms, so 750 ms. The
  // rows look 20 ms before and after that end; -1 has no end to look for.
  struct Case {
    int loops;
    double stillAt;
    std::optional<double> silentAt;
  } cases[] = {{0, 230, 270}, {2, 730, 770}, {-1, 60000, std::nullopt}};
  for (const Case& c : cases) {
    const double start = rt.appMillis();
    const ChannelHandle channel = audio.play(sound, c.loops);
    ASSERT_NE(channel, 0u);
    clock.advance(c.stillAt);
    EXPECT_TRUE(audio.isPlaying(channel)) << c.loops;
    if (c.silentAt) {
      // Advances by what is left until silentAt, measured from the start, so a clock that ran
      // slightly past stillAt does not shift the second check.
      clock.advance(*c.silentAt - (rt.appMillis() - start));
      EXPECT_FALSE(audio.isPlaying(channel)) << c.loops;
    }
  }
  // The two finished playings have left the list, and the endless one is still in it.
  EXPECT_EQ(audio.playing(), std::vector<std::string>{"beep.wav"});
}

TEST_F(RecordingAudioTest, StopsAndFadesAreRecordedAndTracedOnce) {
  // A name given to load() replaces the file name in events and trace.
  const SoundHandle sound = audio.load(write("tick.wav", silentWav(100)), "loops/tick");
  const ChannelHandle faded = audio.play(sound, -1), stopped = audio.play(sound, -1);
  // One full length of the file: both channels are endless and so must survive it.
  clock.advance(100);
  const double fadeAt = rt.appMillis();
  audio.fadeOut(faded, 600);
  audio.stop(stopped);
  EXPECT_FALSE(audio.isPlaying(stopped));
  // 580 ms is still inside the fade of 600 ms, and the 50 ms after it lead past its end.
  clock.advance(580);
  EXPECT_TRUE(audio.isPlaying(faded));
  clock.advance(50);
  EXPECT_FALSE(audio.isPlaying(faded));
  EXPECT_TRUE(audio.playing().empty());
  // Neither does anything to a channel that no longer plays, nor to no channel at all.
  for (ChannelHandle channel : {faded, stopped, ChannelHandle{0}}) {
    audio.stop(channel);
    audio.fadeOut(channel, 100);
  }
  using Kind = RecordingAudio::Event::Kind;
  // The number after the name is the loop count for a play, the duration for a fade and 0 for a
  // stop. The end of the fade adds no stop event of its own.
  const std::vector<RecordingAudio::Event> expected = {{0, Kind::Play, "loops/tick", -1, faded},
                                                       {0, Kind::Play, "loops/tick", -1, stopped},
                                                       {fadeAt, Kind::Fade, "loops/tick", 600, faded},
                                                       {fadeAt, Kind::Stop, "loops/tick", 0, stopped}};
  EXPECT_EQ(audio.events(), expected);
  EXPECT_EQ(traceLines(), (std::vector<std::string>{"sound play loops/tick -1", "sound play loops/tick -1",
                                                    "sound fade loops/tick 600", "sound stop loops/tick"}));
}

// The sound card backend on SDL's given driver ("dummy" plays in time and is heard by no one).
struct MixerAudioTest : AudioTest {
  std::optional<std::string> before;
  void useDriver(const char* name) {
    // Copied into a string before setenv, because the pointer from getenv may not survive a change
    // of the environment. Call this once per test: a second call would save the test's own driver
    // as the old value.
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) before = v;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a driver left behind would reach later
    // tests. A variable that was not set before is removed, not set to an empty text.
    if (before) setenv("SDL_AUDIODRIVER", before->c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(MixerAudioTest, DecodesEveryShippedSoundAndPlaysLoops) {
  useDriver("dummy");
  MixerAudio audio(rt.log, rt.trace);
  for (const char* name : kShipped) {
    // Playing is what decodes the file, so loading alone would not test it. Stopping at once frees
    // the channel for the next sound.
    const ChannelHandle channel = audio.play(audio.load(shipped(name), name));
    EXPECT_NE(channel, 0u) << name;
    audio.stop(channel);
  }
  // The message is evaluated on failure alone, when there is a first line, so front() is not
  // called on an empty vector.
  EXPECT_TRUE(logged.empty()) << logged.front();
  // Drops the trace lines of the loop above, so that the final comparison sees just the calls
  // below.
  traced.str("");
  const SoundHandle home = audio.load(shipped("home.mp3"), "home.mp3");
  const ChannelHandle first = audio.play(home, -1);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(audio.isPlaying(first));
  audio.stop(first);
  EXPECT_FALSE(audio.isPlaying(first));
  // The next playing may take the same mixer channel; the old handle still names nothing.
  const ChannelHandle second = audio.play(home, -1);
  EXPECT_TRUE(audio.isPlaying(second));
  EXPECT_FALSE(audio.isPlaying(first));
  audio.fadeOut(second, 50);
  EXPECT_EQ(traceLines(), (std::vector<std::string>{"sound play home.mp3 -1", "sound stop home.mp3",
                                                    "sound play home.mp3 -1", "sound fade home.mp3 50"}));
}

// Loading needs no device; playing without one plays nothing, and it is said once.
TEST_F(MixerAudioTest, WithoutADeviceItSaysSoOnceAndStaysSilent) {
  useDriver("no-such-driver");
  MixerAudio audio(rt.log, rt.trace);
  const SoundHandle push = audio.load(shipped("push.mp3")), home = audio.load(shipped("home.mp3"));
  ASSERT_TRUE(push && home);
  // Two different sounds are tried, so the single log line shows that the missing device is
  // reported once for the backend and not once per sound.
  EXPECT_EQ(audio.play(home, -1), 0u);
  EXPECT_EQ(audio.play(push), 0u);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("silent"), std::string::npos);
  EXPECT_TRUE(traced.str().empty());
}

// A file is decoded at its first playing; one that does not decode is said once and stays silent.
TEST_F(MixerAudioTest, AFileThatDoesNotDecodeIsSaidOnceAndStaysSilent) {
  useDriver("dummy");
  MixerAudio audio(rt.log, rt.trace);
  // The file is well formed except for a format tag that is not PCM. Its header can be read, so
  // load() gives a handle and the failure shows at the first playing.
  const SoundHandle odd = audio.load(write("odd.wav", silentWav(100, 0x1234)));
  ASSERT_TRUE(odd);
  EXPECT_EQ(audio.play(odd), 0u);
  EXPECT_EQ(audio.play(odd, -1), 0u);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("cannot decode"), std::string::npos);
}
