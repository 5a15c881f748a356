/*
 * Drives game::sound against a recording audio backend and a clock the tests move by hand, so
 * playback is checked as a list of play, stop and fade events. Tests build the object through
 * make() on a chosen folder, call it, and read the outcome back from the recorder. The log sink
 * has to be in place before make() runs, because construction already looks for the bank's files
 * and logs the missing ones.
 */
#include <gtest/gtest.h>

#include "Controller/sound.hpp"
#include "support/Fixture.hpp"

using namespace platform;
using testing_support::RuntimeFixture;
using Event = RecordingAudio::Event;
namespace fs = std::filesystem;

struct SoundTest : RuntimeFixture {
  std::vector<std::string> logged;
  // The recorder stamps events with the app's own time, so a stamp can be compared directly with
  // rt.appMillis().
  RecordingAudio audio{rt.log, rt.trace, [this] { return rt.appMillis(); }};
  const fs::path shipped = fs::path(SOLVANE_TEST_RESOURCES) / "Audio";
  void SetUp() override {
    rt.log.setSink([this](const std::string& line) { logged.push_back(line); });
  }
  game::sound make(const fs::path& folder, bool simulator = false) {
    // The flag is set on a copy, which leaves the fixture's settings as they were for other uses.
    DeviceInfo device = settings.device;
    device.simulator = simulator;
    return game::sound(audio, rt.timers, rt.random, folder, device);
  }
  // What was played, stopped and faded, in order, as "play home.mp3" and the like.
  std::vector<std::string> story() const {
    std::vector<std::string> out;
    for (const auto& e : audio.events())
      out.push_back((e.kind == Event::Kind::Play ? "play " : e.kind == Event::Kind::Stop ? "stop " : "fade ") + e.name);
    return out;
  }
};

TEST_F(SoundTest, TheBankAndTheVoicesComeFromTheAudioFolder) {
  game::sound sound = make(shipped);
  for (const char* name : {"push", "home", "album", "charge", "potion", "tutorial", "roulette"})
    EXPECT_EQ(sound.entry(name)->name, std::string(name) + ".mp3");
  EXPECT_FALSE(sound.entry("fanfare"));
  // The named bank is ready after construction, but the voices are loaded only by init().
  EXPECT_TRUE(sound.avatar.empty());
  sound.init();
  ASSERT_EQ(sound.avatar.size(), 6u);
  EXPECT_EQ(sound.avatar[5]->name, "avatar/6.mp3");
  // The addresses are compared, not the contents: asking twice for one track must give the same
  // object.
  EXPECT_EQ(&sound.music("bgm/2.mp3"), &sound.music("bgm/2.mp3"));
  EXPECT_TRUE(logged.empty());
  // An entry the bank does not hold, and any story sound number, play nothing.
  EXPECT_EQ(sound.play(sound.entry("fanfare")), 0u);
  for (int number : {0, 1, 7}) EXPECT_EQ(sound.play(sound.storySound(number)), 0u);
  sound.loopPlay(sound.storySound(1));
  EXPECT_EQ(sound.loopPlayer, 0u);
  EXPECT_TRUE(audio.events().empty());
}

TEST_F(SoundTest, ABackgroundLoopStaysUntilItIsChanged) {
  game::sound sound = make(shipped);
  sound.loopPlay(sound.entry("home"));
  const ChannelHandle home = sound.loopPlayer;
  // A running loop wins over a second loopPlay, so the handle stays that of home.mp3; changeLoop
  // is the call that replaces it.
  sound.loopPlay(sound.entry("album"));
  EXPECT_EQ(sound.loopPlayer, home);
  EXPECT_EQ(audio.playing(), std::vector<std::string>{"home.mp3"});
  sound.changeLoop(sound.entry("album"));
  EXPECT_EQ(audio.playing(), std::vector<std::string>{"album.mp3"});
  sound.stop(sound.loopPlayer);
  // Zero stands for "no loop", the same value changeLoop(nullptr) leaves behind further down.
  sound.loopPlayer = 0;
  sound.loopPlayPath("bgm/3.mp3");
  EXPECT_EQ(audio.playing(), std::vector<std::string>{"bgm/3.mp3"});
  sound.changeLoop(nullptr);
  EXPECT_EQ(sound.loopPlayer, 0u);
  EXPECT_EQ(story(), (std::vector<std::string>{"play home.mp3", "stop home.mp3", "play album.mp3", "stop album.mp3",
                                               "play bgm/3.mp3", "stop bgm/3.mp3"}));
  EXPECT_EQ(audio.events()[0].value, -1);
}

TEST_F(SoundTest, TheSimulatorPlaysNoBackgroundLoop) {
  game::sound sound = make(shipped, true);
  sound.loopPlay(sound.entry("home"));
  sound.changeLoop(sound.entry("album"));
  sound.loopPlayPath("bgm/1.mp3");
  EXPECT_EQ(sound.loopPlayer, 0u);
  // Only the background loops are held back on the simulator; a single effect still gets a real
  // handle.
  EXPECT_NE(sound.play(sound.entry("push")), 0u);
  EXPECT_EQ(story(), std::vector<std::string>{"play push.mp3"});
}

TEST_F(SoundTest, ASecondVoiceCutsTheFirst) {
  game::sound sound = make(shipped);
  sound.init();
  const ChannelHandle first = sound.play_random();
  // 50 ms is short enough that the first voice is still sounding, so the second call has to stop
  // it.
  clock.advance(50);
  const ChannelHandle second = sound.play_random();
  EXPECT_EQ(sound.randomPlayer, second);
  EXPECT_FALSE(audio.isPlaying(first));
  ASSERT_EQ(audio.playing().size(), 1u);
  // The voice is picked at random, so only the folder prefix can be checked; rfind from position 0
  // is a "starts with" test.
  EXPECT_EQ(audio.playing()[0].rfind("avatar/", 0), 0u);
  // A voice that has ended by itself needs no stopping.
  clock.advance(1000);
  sound.play_random();
  const std::vector<std::string> s = story();
  // Play, stop, play, play: the third call adds no stop, as its predecessor had already ended.
  // substr(5) cuts "play " off, so the stop must name the first voice.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[1], "stop " + s[0].substr(5));
  EXPECT_EQ(s[2].substr(0, 5), "play ");
  EXPECT_EQ(s[3].substr(0, 5), "play ");
}

TEST_F(SoundTest, StoppingTheRouletteFadesItOutAfterFortyPercent) {
  game::sound sound = make(shipped);
  sound.play_roulette();
  // A copy of the handle is needed, because stop_roulette clears the member at once while the
  // sound itself goes on.
  const ChannelHandle roulette = sound.roulette_player;
  clock.advance(200);
  const double asked = rt.appMillis();
  sound.stop_roulette(1000);
  EXPECT_EQ(sound.roulette_player, 0u);
  // For 1000 ms the fade starts after 400 and takes the other 600. At 390 nothing has been asked
  // of the audio yet; at 430 the fade is recorded.
  clock.advance(390);
  EXPECT_TRUE(audio.isPlaying(roulette));
  EXPECT_EQ(story(), std::vector<std::string>{"play roulette.mp3"});
  clock.advance(40);
  ASSERT_EQ(audio.events().size(), 2u);
  const auto& fade = audio.events()[1];
  EXPECT_EQ(fade.kind, Event::Kind::Fade);
  EXPECT_EQ(fade.value, 600);
  EXPECT_GE(fade.atMs - asked, 400);
  // The delay may run over by up to one frame; the tiny extra term absorbs floating point
  // rounding.
  EXPECT_LE(fade.atMs - asked, 400 + Runtime::kFrameMs + 1e-6);
  // Moves to 590 ms after the fade's own stamp, just short of its 600; the next 40 ms take it past
  // the end.
  clock.advance(fade.atMs + 590 - rt.appMillis());
  EXPECT_TRUE(audio.isPlaying(roulette));
  clock.advance(40);
  EXPECT_FALSE(audio.isPlaying(roulette));
  // With the loop gone there is nothing to fade.
  sound.stop_roulette(1000);
  EXPECT_EQ(rt.timers.size(), 0u);
}

TEST_F(SoundTest, MissingFilesAreSilentWithOneLogLineEach) {
  game::sound sound = make(dir.path());
  // One line for each of the seven bank names, all written while the sound is constructed.
  EXPECT_EQ(logged.size(), 7u);
  sound.changeLoop(sound.entry("home"));
  sound.loopPlayPath("bgm/9.mp3");
  sound.loopPlayPath("bgm/9.mp3");
  EXPECT_EQ(sound.play(sound.entry("push")), 0u);
  // Asking twice for bgm/9.mp3 adds a single line, 7 + 1 = 8, and using the missing bank entries
  // adds none.
  EXPECT_EQ(logged.size(), 8u);
  EXPECT_NE(logged.back().find("bgm/9.mp3"), std::string::npos);
  EXPECT_EQ(sound.loopPlayer, 0u);
  EXPECT_TRUE(audio.events().empty());
}
