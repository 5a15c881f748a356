// synth: writes one of the game's sounds as a 44.1 kHz, 16-bit, mono WAV file.
//   synth NAME OUT.wav
// NAME is push, potion, avatar/1 … avatar/6, home, album, charge, tutorial, roulette or
// bgm/1 … bgm/6. Nothing is random (noise comes from a fixed generator), so a build always
// writes the same files. Music is drawn into a ring as long as the piece: the tails of the last
// bars sound over the first ones, and effects run round it twice, so the loop has no seam.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr double kTau = 6.283185307179586;

// ---- oscillators and noise ----

// One cycle of a wave, read at a phase in cycles.
class Wave {
 public:
  explicit Wave(const std::function<double(double)>& f) {
    for (std::size_t i = 0; i <= kSize; ++i) v_[i] = f(static_cast<double>(i) / kSize);
  }
  double operator()(double phase) const {
    const double x = (phase - std::floor(phase)) * kSize;
    const auto i = static_cast<std::size_t>(x);
    return v_[i] + (v_[i + 1] - v_[i]) * (x - static_cast<double>(i));
  }

 private:
  static constexpr std::size_t kSize = 4096;
  std::array<double, kSize + 1> v_;
};

double harmonics(double phase, int count, double power, int stride) {
  double s = 0;
  for (int n = 1; n <= count; n += stride) s += std::sin(kTau * n * phase) / std::pow(n, power);
  return s;
}
const Wave sine([](double p) { return std::sin(kTau * p); });
const Wave soft([](double p) { return harmonics(p, 12, 2, 1) * 0.7; });       // string-like, for pads
const Wave triangle([](double p) { return harmonics(p, 9, 2, 2) * 0.82; });   // odd harmonics, a bright lead

struct Noise {
  std::uint32_t state = 0x2545f491;
  double operator()() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

double midiHz(double m) { return 440.0 * std::pow(2.0, (m - 69) / 12); }
// 1 while a note is held, then a smooth fall to 0 over `release` seconds.
double held(double t, double len, double release) {
  if (t < len) return 1;
  const double k = std::max(0.0, 1 - (t - len) / release);
  return k * k;
}
double rise(double t, double attack) { return t >= attack ? 1 : std::sin(kTau / 4 * t / attack); }

// ---- where sounds are drawn ----

// A loop's ring (indices wrap round) or a plain strip (what falls past its end is dropped).
struct Ring {
  Ring(double seconds, bool looping) : s(static_cast<std::size_t>(std::llround(seconds * kRate))), loop(looping) {}
  void add(long long i, double v) {
    const auto n = static_cast<long long>(s.size());
    if (loop) i = ((i % n) + n) % n;
    else if (i < 0 || i >= n) return;
    s[static_cast<std::size_t>(i)] += v;
  }
  std::vector<double> s;
  bool loop;
};

long long sampleAt(double seconds) { return std::llround(seconds * kRate); }

// Draws `seconds` of a voice, sample by sample, from `at`.
template <class F>
void draw(Ring& r, double at, double seconds, F&& voice) {
  const long long first = sampleAt(at), count = sampleAt(seconds);
  for (long long n = 0; n < count; ++n) r.add(first + n, voice(static_cast<double>(n) / kRate));
}

// ---- instruments: each draws one note of `len` seconds at `hz` ----
using Instrument = void (*)(Ring&, double at, double hz, double len, double gain);

// Electric-piano keys: a sine carrier with a fading sine modulator.
void keys(Ring& r, double at, double hz, double len, double gain) {
  draw(r, at, len + 0.3, [=](double t) {
    const double mod = 1.1 * std::exp(-t / 0.25) * sine(hz * t) / kTau;
    return gain * rise(t, 0.004) * std::exp(-t / 0.9) * held(t, len, 0.3) * sine(hz * t + mod);
  });
}

// Music-box tine: a pure tone with two quick metallic partials; it rings on after the note.
void musicBox(Ring& r, double at, double hz, double, double gain) {
  draw(r, at, 1.6, [=](double t) {
    const double v = sine(hz * t) + 0.3 * std::exp(-t / 0.08) * sine(3 * hz * t) +
                     0.12 * std::exp(-t / 0.03) * sine(5.95 * hz * t);
    return gain * rise(t, 0.002) * std::exp(-t / 0.55) * held(t, 1.4, 0.2) * v;
  });
}

// Glockenspiel bell: inharmonic partials, each dying faster than the one below.
void bell(Ring& r, double at, double hz, double, double gain) {
  draw(r, at, 1.5, [=](double t) {
    const double v = sine(hz * t) + 0.4 * std::exp(-t / 0.3) * sine(2.76 * hz * t) +
                     0.2 * std::exp(-t / 0.12) * sine(5.4 * hz * t) + 0.1 * std::exp(-t / 0.06) * sine(8.93 * hz * t);
    return gain * rise(t, 0.002) * std::exp(-t / 0.6) * held(t, 1.3, 0.2) * v;
  });
}

// Flute: a breathy sine with a little octave and twelfth, vibrato growing in after the attack.
void flute(Ring& r, double at, double hz, double len, double gain) {
  double phase = 0, breath = 0;
  Noise noise;
  draw(r, at, len + 0.15, [=](double t) mutable {
    phase += hz * (1 + 0.004 * std::clamp((t - 0.15) / 0.3, 0.0, 1.0) * sine(5.2 * t)) / kRate;
    breath += 0.08 * (noise() - breath);
    const double v = sine(phase) + 0.22 * sine(2 * phase) + 0.07 * sine(3 * phase) + 0.5 * breath;
    return gain * rise(t, 0.04) * held(t, len, 0.15) * v;
  });
}

// Bright lead for bouncy tunes: a triangle that drops quickly to a lower level.
void lead(Ring& r, double at, double hz, double len, double gain) {
  draw(r, at, len + 0.06, [=](double t) {
    return gain * rise(t, 0.005) * (0.45 + 0.55 * std::exp(-t / 0.12)) * held(t, len * 0.8, 0.06) * triangle(hz * t);
  });
}

// Pad: three soft waves a few cents apart, swelling in and fading out slowly.
void pad(Ring& r, double at, double hz, double len, double gain) {
  draw(r, at, len + 0.8, [=](double t) {
    const double v = soft(hz * t) + soft(hz * 1.0035 * t + 0.3) + soft(hz * 0.9965 * t + 0.6);
    return gain / 3 * rise(t, 0.45) * held(t, len, 0.8) * v;
  });
}

void bass(Ring& r, double at, double hz, double len, double gain) {
  draw(r, at, len + 0.08, [=](double t) {
    const double v = sine(hz * t) + 0.25 * sine(2 * hz * t) + 0.08 * sine(3 * hz * t);
    return gain * rise(t, 0.008) * (0.6 + 0.4 * std::exp(-t / 0.2)) * held(t, len, 0.08) * v;
  });
}

// Plucked string (Karplus-Strong): a noise burst circulating through a delay of one period,
// averaged each time round; the period is read between samples so every pitch is in tune.
void pluck(Ring& r, double at, double hz, double len, double gain) {
  const double period = kRate / hz - 0.5;  // the averaging adds half a sample
  std::vector<double> out;
  Noise noise;
  double prevNoise = 0;
  draw(r, at, std::min(len, 1.2) + 0.1, [&](double t) {
    const auto n = static_cast<double>(out.size());
    double y = 0;
    if (n < period) {
      prevNoise += 0.5 * (noise() - prevNoise);
      y = prevNoise;
    }
    const double back = n - period;
    if (back >= 1) {
      const auto i = static_cast<std::size_t>(back);
      const double frac = back - static_cast<double>(i);
      const double a = out[i] + (out[i + 1] - out[i]) * frac;  // the sound `period` ago …
      const double b = out[i - 1] + (out[i] - out[i - 1]) * frac;  // … and a sample before
      y += 0.996 * 0.5 * (a + b);
    }
    out.push_back(y);
    return gain * held(t, std::min(len, 1.2), 0.1) * y;
  });
}

// ---- percussion (pitch and length are their own) ----

void kick(Ring& r, double at, double, double, double gain) {
  double phase = 0;
  draw(r, at, 0.35, [=](double t) mutable {
    phase += (48 + 70 * std::exp(-t / 0.035)) / kRate;
    return gain * rise(t, 0.002) * std::exp(-t / 0.13) * sine(phase);
  });
}

// Taiko: a deep drum with a thud of low noise.
void taiko(Ring& r, double at, double, double, double gain) {
  double phase = 0, thud = 0;
  Noise noise;
  draw(r, at, 0.7, [=](double t) mutable {
    phase += (62 + 40 * std::exp(-t / 0.05)) / kRate;
    thud += 0.05 * (noise() - thud);
    return gain * rise(t, 0.003) * (std::exp(-t / 0.28) * sine(phase) + 2.5 * std::exp(-t / 0.04) * thud);
  });
}

// Noise with its low part taken away, for hats and shakers.
void hiss(Ring& r, double at, double gain, double attack, double decay) {
  double low = 0;
  Noise noise;
  draw(r, at, decay * 6, [=](double t) mutable {
    const double x = noise();
    low += 0.35 * (x - low);
    return gain * rise(t, attack) * std::exp(-t / decay) * (x - low);
  });
}
void hat(Ring& r, double at, double, double, double gain) { hiss(r, at, gain, 0.0005, 0.028); }
void shaker(Ring& r, double at, double, double, double gain) { hiss(r, at, gain, 0.012, 0.045); }

void clap(Ring& r, double at, double, double, double gain) {
  double low = 0, band = 0;
  Noise noise;
  draw(r, at, 0.25, [=](double t) mutable {
    low += 0.5 * (noise() - low);
    band += 0.2 * (low - band);
    const double bursts = t < 0.02 ? 0.6 + 0.4 * std::cos(kTau * t / 0.007) : 1;
    return gain * bursts * std::exp(-t / 0.06) * (low - band) * 2;
  });
}

// Woodblock: two hollow partials that stop at once.
void block(Ring& r, double at, double, double, double gain) {
  draw(r, at, 0.08, [=](double t) { return gain * std::exp(-t / 0.018) * (sine(1250 * t) + 0.5 * sine(1870 * t)); });
}

// ---- notation ----

// "c5", "f#4", "bb3" as a MIDI number.
int pitch(std::string_view s) {
  static constexpr int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (s.empty() || s[0] < 'a' || s[0] > 'g') throw std::runtime_error("bad note " + std::string(s));
  int m = kBase[s[0] - 'a'];
  std::size_t i = 1;
  if (i < s.size() && s[i] == '#') ++m, ++i;
  else if (i + 1 < s.size() && s[i] == 'b') --m, ++i;
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') throw std::runtime_error("bad note " + std::string(s));
  return 12 * (s[i] - '0' + 1) + m;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t j = std::min(text.find(' ', i), text.size());
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// "NAME:BEATS" split; the beats are `fallback` when not given.
std::pair<std::string_view, double> timed(std::string_view w, double fallback) {
  const std::size_t colon = w.find(':');
  if (colon == std::string_view::npos) return {w, fallback};
  return {w.substr(0, colon), std::stod(std::string(w.substr(colon + 1)))};
}

struct Chord {
  double beat, beats;
  std::vector<int> tones;  // up from the root, which lies between E3 and D#4
  int root;                // the root in the bass register (E2 … D#3)
  int bass;                // the bass note: the root, or the note after "/"
  int tone(int k) const {
    const int n = static_cast<int>(tones.size());
    return tones[static_cast<std::size_t>(k % n)] + 12 * (k / n);
  }
};

int pitchClass(std::string_view s, std::size_t& i) {
  static constexpr int kBase[7] = {9, 11, 0, 2, 4, 5, 7};
  int pc = kBase[s[i++] - 'A'];
  if (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
  return (pc + 12) % 12;
}

// "C", "Am7", "Bbmaj7", "G/B", "A7sus4", "Aadd9".
Chord chord(std::string_view symbol) {
  static const std::map<std::string_view, std::vector<int>> kQualities = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},          {"7", {0, 4, 7, 10}},  {"maj7", {0, 4, 7, 11}},
      {"m7", {0, 3, 7, 10}},   {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}}, {"add9", {0, 4, 7, 14}},
      {"6", {0, 4, 7, 9}},     {"dim", {0, 3, 6}}};
  if (symbol.empty() || symbol[0] < 'A' || symbol[0] > 'G')
    throw std::runtime_error("bad chord " + std::string(symbol));
  std::size_t i = 0;
  const int root = pitchClass(symbol, i);
  const std::size_t slash = std::min(symbol.find('/'), symbol.size());
  const auto quality = kQualities.find(symbol.substr(i, slash - i));
  if (quality == kQualities.end()) throw std::runtime_error("bad chord " + std::string(symbol));
  const auto low = [](int pc, int c) { return c + pc + (pc < 4 ? 12 : 0); };  // in the octave from E above `c`
  Chord c{0, 0, {}, low(root, 36), 0};
  for (int step : quality->second) c.tones.push_back(low(root, 48) + step);
  std::size_t j = slash + 1;
  c.bass = slash < symbol.size() ? low(pitchClass(symbol, j), 36) : c.root;
  return c;
}

// ---- a piece ----

class Song {
 public:
  // `chords`: one symbol a bar, or "SYMBOL:BEATS".
  Song(double bpm, int beatsPerBar, std::string_view chords) : beat_(60 / bpm), bar_(beatsPerBar) {
    for (std::string_view w : words(chords)) {
      auto [symbol, beats] = timed(w, beatsPerBar);
      Chord c = chord(symbol);
      c.beat = length_;
      c.beats = beats;
      length_ += beats;
      chords_.push_back(c);
    }
    if (std::fmod(length_, bar_) != 0) throw std::runtime_error("the chords do not fill whole bars");
    ring_ = Ring(length_ * beat_, true);
  }

  // A tune: "NOTE:BEATS" words ("r" rests, the beats carry on when left out); "|" marks a bar
  // line and must fall on one.
  void melody(Instrument play, double gain, std::string_view tune, int transpose = 0) {
    double at = 0, beats = 1;
    for (std::string_view w : words(tune)) {
      if (w == "|") {
        if (std::fmod(at, bar_) != 0) throw std::runtime_error("bar line at beat " + std::to_string(at));
        continue;
      }
      auto [note, b] = timed(w, beats);
      beats = b;
      if (note != "r") play(ring_, at * beat_, midiHz(pitch(note) + transpose), beats * beat_, gain);
      at += beats;
    }
    if (at != length_)
      throw std::runtime_error("the tune lasts " + std::to_string(at) + " beats, the chords " + std::to_string(length_));
  }

  // The chords held for their whole length.
  void hold(Instrument play, double gain) {
    for (const Chord& c : chords_)
      for (int t : c.tones)
        play(ring_, c.beat * beat_, midiHz(t), c.beats * beat_, gain / static_cast<double>(c.tones.size()));
  }

  // Broken chords: each character of `pattern` is a step of `step` beats, repeated through the
  // piece; a digit plays that chord tone counting up from the root, "x" the whole chord, "-" rests.
  void arp(Instrument play, double gain, std::string_view pattern, double step, int transpose = 0) {
    steps(pattern, step, [&](double at, char ch, const Chord& c, double len) {
      if (ch == 'x') {
        for (int t : c.tones) play(ring_, at, midiHz(t + transpose), len, gain / static_cast<double>(c.tones.size()));
      } else {
        play(ring_, at, midiHz(c.tone(ch - '0') + transpose), len, gain);
      }
    });
  }

  // A bass line in steps: "R" the bass note, "5" the fifth above the root, "O" the octave, "-" rests.
  void bassLine(Instrument play, double gain, std::string_view pattern, double step) {
    steps(pattern, step, [&](double at, char ch, const Chord& c, double len) {
      const int note = ch == 'R' ? c.bass : ch == 'O' ? c.bass + 12 : c.root + 7;
      play(ring_, at, midiHz(note), len * 0.9, gain);
    });
  }

  // A drum in steps: "x" a full stroke, "o" a soft one, "-" nothing.
  void drum(Instrument play, double gain, std::string_view pattern, double step) {
    steps(pattern, step,
          [&](double at, char ch, const Chord&, double) { play(ring_, at, 0, 0, ch == 'x' ? gain : gain * 0.45); });
  }

  // Reverb (`wet`) and, when `echoBeats` is given, an echo that many beats behind.
  Ring mix(double wet, double echoBeats = 0, double echoLevel = 0) {
    if (echoBeats > 0) echo(ring_, echoBeats * beat_, echoLevel);
    reverb(ring_, wet);
    return ring_;
  }

  static void echo(Ring& r, double seconds, double level);
  static void reverb(Ring& r, double wet);

 private:
  template <class F>
  void steps(std::string_view pattern, double step, F&& play) {
    const auto n = static_cast<long long>(pattern.size());
    for (long long k = 0; static_cast<double>(k) * step < length_; ++k) {
      const char ch = pattern[static_cast<std::size_t>(k % n)];
      if (ch == '-') continue;
      long long next = k + 1;
      while (pattern[static_cast<std::size_t>(next % n)] == '-' && next - k < n) ++next;
      const double at = static_cast<double>(k) * step;
      const auto c = std::find_if(chords_.rbegin(), chords_.rend(), [&](const Chord& x) { return x.beat <= at; });
      play(at * beat_, ch, *c, static_cast<double>(next - k) * step * beat_);
    }
  }

  double beat_;
  int bar_;
  double length_ = 0;
  std::vector<Chord> chords_;
  Ring ring_{0, true};
};

// Runs a stateful filter over the sound; round a loop it runs twice and keeps the second pass,
// so what rings past the end is heard at the start.
template <class F>
void filter(Ring& r, F&& f) {
  if (r.loop)
    for (double x : r.s) f(x);
  for (double& x : r.s) x = f(x);
}

void Song::echo(Ring& r, double seconds, double level) {
  std::vector<double> line(static_cast<std::size_t>(sampleAt(seconds)));
  std::size_t i = 0;
  filter(r, [&](double x) {
    const double back = line[i];
    line[i] = x + back * level;
    i = (i + 1) % line.size();
    return x + back * level;
  });
}

// A small room: four damped feedback combs in parallel, then two allpasses.
void Song::reverb(Ring& r, double wet) {
  struct Comb {
    std::vector<double> line;
    std::size_t i = 0;
    double damped = 0;
    double operator()(double x) {
      const double y = line[i];
      damped = y * 0.7 + damped * 0.3;
      line[i] = x + damped * 0.8;
      i = (i + 1) % line.size();
      return y;
    }
  };
  struct Allpass {
    std::vector<double> line;
    std::size_t i = 0;
    double operator()(double x) {
      const double b = line[i];
      line[i] = x + b * 0.5;
      i = (i + 1) % line.size();
      return b - x;
    }
  };
  std::array<Comb, 4> combs{Comb{std::vector<double>(1116)}, Comb{std::vector<double>(1188)},
                            Comb{std::vector<double>(1277)}, Comb{std::vector<double>(1356)}};
  std::array<Allpass, 2> allpasses{Allpass{std::vector<double>(556)}, Allpass{std::vector<double>(441)}};
  filter(r, [&](double x) {
    double y = 0;
    for (Comb& c : combs) y += c(x * 0.25);
    for (Allpass& a : allpasses) y = a(y);
    return x + wet * y;
  });
}

// ---- the pieces ----
// Levels are relative: every file is brought to a peak of -3 dBFS at the end.

// Home — warm and cosy. F major, 80 bpm, 4/4, 8 bars (24 s).
// Fmaj7 | Am7 | Bbmaj7 | C7 | Dm7 | Gm7 | Gm7 C7 | F C7
// A flute over electric-piano chords pushed 3+3+2, a soft pad, root-fifth bass, shaker and a
// soft kick on 1 and 3.
Ring home() {
  Song s(80, 4, "Fmaj7 Am7 Bbmaj7 C7 Dm7 Gm7 Gm7:2 C7:2 F:2 C7:2");
  s.hold(pad, 0.22);
  s.arp(keys, 0.42, "x--x--x-", 0.5);
  s.bassLine(bass, 0.42, "R---5-O-", 0.5);
  s.drum(kick, 0.5, "x-------x-------", 0.25);
  s.drum(shaker, 0.11, "--x-o-x---x-o-x-", 0.25);
  s.melody(flute, 0.4,
           "c5:1.5 a4:.5 c5:1 f5:1 | e5:2 d5:1 c5:1 | d5:1.5 c5:.5 bb4:1 d5:1 | c5:3 r:1 |"
           " a4:1.5 c5:.5 d5:1 f5:1 | g5:2 f5:1 d5:1 | d5:1 bb4:1 c5:1.5 g4:.5 | f4:2 r:1 g4:.5 a4:.5 |");
  return s.mix(0.22);
}

// Album — a nostalgic music box. D major, 96 bpm, 3/4 waltz, 16 bars (30 s).
// D | Bm | G | A | D | F#m | G | A7 | Bm | F#m | G | D | Em7 | A7 | D Bm | G A7
// Music-box melody over a music-box waltz figure, a faint pad, a slow echo and a wide room.
Ring album() {
  Song s(96, 3, "D Bm G A D F#m G A7 Bm F#m G D Em7 A7 D:2 Bm:1 G:2 A7:1");
  s.hold(pad, 0.12);
  s.arp(musicBox, 0.2, "0-2312", 0.5, 12);
  s.melody(musicBox, 0.36,
           "f#5:2 a5:1 | b5:1.5 a5:.5 f#5:1 | g5:2 b5:1 | a5:3 | f#5:2 a5:1 | c#6:1.5 b5:.5 a5:1 |"
           " b5:1 a5:1 g5:1 | e5:2 r:1 | d5:1 f#5:1 b5:1 | a5:1.5 f#5:.5 c#5:1 | d5:1 g5:1 b5:1 |"
           " a5:2 f#5:1 | g5:1.5 f#5:.5 e5:1 | c#5:1 e5:1 g5:1 | f#5:2 d5:1 | b4:1 d5:1 e5:1 |");
  return s.mix(0.3, 1.5, 0.25);
}

// Charge — bright and bouncy. C major, 128 bpm, 4/4, 16 bars (30 s).
// C | G | Am | F | C | G | F | G | Am | F | C | G | F | G | Em Am | Dm G
// A staccato triangle lead, off-beat plucked chords, octave bass in eighths, four-on-the-floor
// kick, off-beat hats and a clap on 2 and 4.
Ring charge() {
  Song s(128, 4, "C G Am F C G F G Am F C G F G Em:2 Am:2 Dm:2 G:2");
  s.arp(pluck, 0.5, "-x-x-x-x", 0.5);
  s.bassLine(bass, 0.4, "RORORORO", 0.5);
  s.drum(kick, 0.55, "x---x---x---x---", 0.25);
  s.drum(hat, 0.09, "--x---x---x---xo", 0.25);
  s.drum(clap, 0.25, "----x-------x---", 0.25);
  s.melody(lead, 0.3,
           "e5:.5 g5 r g5 a5 g5 e5:1 | d5:.5 g5 r g5 b5 a5 g5:1 | c5:.5 e5 r e5 a5 g5 e5 c5 | f5:1 a5 g5:1.5 r:.5 |"
           " e5:.5 g5 r g5 a5 g5 e5:1 | d5:.5 g5 r g5 b5 d6 b5:1 | a5:.5 g5 f5 a5 c6:1 a5 | g5:1.5 f5:.5 e5 d5 b4:1 |"
           " e5:1 a5 c6 b5:.5 a5 | a5:1.5 g5:.5 f5:1 c5 | e5:.5 g5 c6 g5 e5 g5 c6:1 | b5:1.5 a5:.5 g5:1 d5 |"
           " f5:.5 a5 c6 a5 f5 a5 c6:1 | d6:1.5 c6:.5 b5:1 g5 | g5:1 e5 a5 c6 | f5:1 a5 g5 d5 |");
  return s.mix(0.14);
}

// Tutorial — gentle; the story reader's default. C major, 72 bpm, 4/4, 8 bars (27 s).
// C | G/B | Am | Em/G | F | C/E | Dm7 | G7sus4 G
// A quiet flute over flowing electric-piano eighths, a pad and a descending bass; no drums.
Ring tutorial() {
  Song s(72, 4, "C G/B Am Em/G F C/E Dm7 G7sus4:2 G:2");
  s.hold(pad, 0.2);
  s.arp(keys, 0.16, "02343234", 0.5);
  s.bassLine(bass, 0.4, "R-------", 0.5);
  s.melody(flute, 0.36,
           "e5:2 g5:2 | d5:2 g5:1 f5:1 | e5:3 c5:1 | b4:3 g4:1 | a4:2 c5:1 f5:1 | g5:2 e5:1 c5:1 |"
           " f5:2 e5:1 d5:1 | c5:2 b4:1 d5:1 |");
  return s.mix(0.25);
}

// Roulette — a fast spinning loop. C major, 120 bpm, 4/4, 2 bars (4 s).
// C | F G
// Bell arpeggios in sixteenths over a pulsing bass, a woodblock ticking every sixteenth.
Ring roulette() {
  Song s(120, 4, "C F:2 G:2");
  s.arp(bell, 0.22, "01234321", 0.25, 12);
  s.bassLine(bass, 0.35, "RRRRRRRR", 0.5);
  s.drum(block, 0.22, "xooo", 0.25);
  s.drum(kick, 0.4, "x---", 1);
  return s.mix(0.12);
}

// Story 1 — everyday, gentle. G major, 88 bpm, 4/4, 8 bars (22 s).
// G | D/F# | Em7 | Cmaj7 | G | Bm7 | C | D
// A flute over a picked guitar, root bass, a light shaker and kick.
Ring bgm1() {
  Song s(88, 4, "G D/F# Em7 Cmaj7 G Bm7 C D");
  s.hold(pad, 0.14);
  s.arp(pluck, 0.34, "02313231", 0.5);
  s.bassLine(bass, 0.4, "R---R-5-", 0.5);
  s.drum(shaker, 0.09, "x-o-x-o-x-o-x-o-", 0.25);
  s.drum(kick, 0.4, "x-------x-------", 0.25);
  s.melody(flute, 0.38,
           "b4:1 d5:1 g5:1.5 f#5:.5 | f#5:1 e5:1 d5:2 | e5:1 g5:1 b5:1.5 a5:.5 | g5:2 e5:2 |"
           " d5:1.5 b4:.5 d5:1 g5:1 | f#5:1.5 e5:.5 d5:1 b4:1 | c5:1 e5:1 g5:1 e5:1 | a4:1 d5:1 f#5:1 c5:1 |");
  return s.mix(0.2);
}

// Story 2 — heart-fluttering. A major, 112 bpm, 4/4, 12 bars (26 s).
// Dmaj7 | E | C#m7 | F#m7 | Bm7 | E7 | Amaj7 | A7 | Dmaj7 | C#m7 | Bm7 | E7sus4 E7
// A bell melody with skipping rhythms over pushed keys, a pad, a 3+3+2 bass and a heartbeat kick.
Ring bgm2() {
  Song s(112, 4, "Dmaj7 E C#m7 F#m7 Bm7 E7 Amaj7 A7 Dmaj7 C#m7 Bm7 E7sus4:2 E7:2");
  s.hold(pad, 0.18);
  s.arp(keys, 0.34, "x--x--x-", 0.5);
  s.bassLine(bass, 0.38, "R--R--R-", 0.5);
  s.drum(kick, 0.45, "x--x----x--x----", 0.25);
  s.drum(hat, 0.07, "--o---o---o---o-", 0.25);
  s.melody(bell, 0.32,
           "a5:.5 c#6 r c#6 b5 a5 f#5:1 | g#5:.5 b5 r b5 a5 g#5 e5:1 | e5:.5 g#5 b5:1 c#6 b5 | a5:1.5 g#5:.5 f#5:1 e5 |"
           " d5:.5 f#5 r f#5 a5 b5 d6:1 | b5:1.5 a5:.5 g#5:1 e5 | c#6:1 e6 c#6:.5 b5 a5:1 | g5:1 e5 c#5 e5 |"
           " f#5:.5 a5 r a5 c#6 b5 a5:1 | g#5:.5 b5 r b5 e6 c#6 b5:1 | a5:1 f#5 d5 f#5 | a5:2 g#5:1.5 r:.5 |");
  return s.mix(0.2);
}

// Story 3 — wistful. A minor, 70 bpm, 4/4, 8 bars (27 s).
// Am | F | C | G | Dm7 | Am | Fmaj7 | E7
// A slow flute over rippling keys, a pad and whole-note bass; no drums.
Ring bgm3() {
  Song s(70, 4, "Am F C G Dm7 Am Fmaj7 E7");
  s.hold(pad, 0.24);
  s.arp(keys, 0.15, "02342432", 0.5);
  s.bassLine(bass, 0.38, "R-------", 0.5);
  s.melody(flute, 0.38,
           "a5:2 g5:1 e5:1 | f5:2 e5:1 c5:1 | e5:1.5 d5:.5 c5:1 g4:1 | b4:1.5 c5:.5 d5:2 |"
           " f5:1.5 e5:.5 d5:1 a4:1 | c5:1 e5:1 a5:2 | g5:1 f5:1 e5:1 c5:1 | b4:1.5 d5:.5 e5:1 g#5:1 |");
  return s.mix(0.3);
}

// Story 4 — a quiet night. D major, 60 bpm, 4/4, 8 bars (32 s).
// Dmaj7 | Bm7 | Gmaj7 | Aadd9 | F#m7 | Bm7 | Em7 | A7sus4
// Sparse music-box notes with a long echo over a dark pad, slow keys and a low bass.
Ring bgm4() {
  Song s(60, 4, "Dmaj7 Bm7 Gmaj7 Aadd9 F#m7 Bm7 Em7 A7sus4");
  s.hold(pad, 0.26);
  s.arp(keys, 0.12, "0-2-3-4-", 0.5, -12);
  s.bassLine(bass, 0.32, "R-------", 0.5);
  s.melody(musicBox, 0.3,
           "r:1 a5:1 c#6:2 | b5:2 f#5:2 | r:1 d6:1 b5:1 a5:1 | b5:2 e5:2 |"
           " r:1 c#6:1 a5:2 | d6:2 b5:2 | r:1 g5:1 b5:1 d6:1 | e6:2 d6:2 |");
  return s.mix(0.32, 0.75, 0.35);
}

// Story 5 — a lively festival. D major pentatonic, 132 bpm, 4/4, 16 bars (29 s).
// D | D | G | A | D | Bm | G | A | Bm | G | D | A | G | A | D G | D A
// A high flute over plucked strings, taiko, a woodblock and a bass.
Ring bgm5() {
  Song s(132, 4, "D D G A D Bm G A Bm G D A G A D:2 G:2 D:2 A:2");
  s.arp(pluck, 0.36, "0-3-2-3-", 0.5);
  s.bassLine(bass, 0.32, "R-R-5-R-", 0.5);
  s.drum(taiko, 0.6, "x---x---x-x-x---", 0.25);
  s.drum(block, 0.14, "--x---x---x---xo", 0.25);
  s.drum(hat, 0.06, "x-o-x-o-x-o-x-o-", 0.25);
  s.melody(flute, 0.34,
           "a5:.5 b5 a5 f#5 a5:1 d6 | b5:.5 a5 f#5 e5 d5:2 | e5:.5 f#5 a5 b5 d6:1 b5 | a5:1.5 b5:.5 a5:1 e5 |"
           " a5:.5 b5 a5 f#5 a5:1 d6 | f#6:1 e6:.5 d6 b5:2 | d6:.5 b5 a5 b5 d6:1 e6 | e6:1.5 d6:.5 e6:1 r |"
           " f#5:.5 a5 b5 d6 b5:1 a5 | b5:.5 a5 f#5 e5 d5:1 b4 | d5:.5 e5 f#5 a5 d6:1 a5 | b5:1 a5 e5:2 |"
           " d6:.5 e6 d6 b5 d6:1 b5 | a5:.5 b5 a5 e5 a5:2 | f#5:1 a5 b5 d6 | a5:1 f#5 e5:1.5 f#5:.5 |");
  return s.mix(0.16);
}

// Story 6 — the ending theme. C major, 76 bpm, 4/4, 12 bars (38 s).
// Fmaj7 | G | Em7 | Am | Dm7 | G | C | C7 | F | G | Em7 A7 | Dm7 G7
// A flute with bells an octave above, flowing keys, a pad, bass, a soft kick and shaker.
Ring bgm6() {
  Song s(76, 4, "Fmaj7 G Em7 Am Dm7 G C C7 F G Em7:2 A7:2 Dm7:2 G7:2");
  const std::string_view tune =
      "c5:1 f5:1 a5:1.5 g5:.5 | g5:1.5 f5:.5 d5:1 b4:1 | e5:1 g5:1 b5:1.5 a5:.5 | a5:2 e5:1 c5:1 |"
      " d5:1 f5:1 a5:1 c6:1 | b5:1.5 a5:.5 g5:1 d5:1 | e5:1 g5:1 c6:2 | bb5:2 g5:1 e5:1 |"
      " f5:1 a5:1 c6:1.5 a5:.5 | d6:1.5 c6:.5 b5:1 g5:1 | g5:1 b5:1 c#6:1 a5:1 | f5:1.5 e5:.5 d5:1 b4:1 |";
  s.hold(pad, 0.22);
  s.arp(keys, 0.16, "02343234", 0.5);
  s.bassLine(bass, 0.4, "R---5---", 0.5);
  s.drum(kick, 0.38, "x-------x-------", 0.25);
  s.drum(shaker, 0.08, "--x---x---x---x-", 0.25);
  s.melody(flute, 0.38, tune);
  s.melody(bell, 0.08, tune, 12);
  return s.mix(0.26);
}

// ---- effects and voices ----

// Push — a soft pop (80 ms): a sine falling from 900 to 450 Hz that dies in a few tens of
// milliseconds, with a faint tap of noise at its start.
Ring push() {
  Ring r(0.08, false);
  double phase = 0;
  Noise noise;
  draw(r, 0, 0.08, [&](double t) {
    phase += (450 + 450 * std::exp(-t / 0.012)) / kRate;
    return rise(t, 0.0015) * std::exp(-t / 0.018) * sine(phase) + 0.15 * std::exp(-t / 0.002) * noise();
  });
  return r;
}

// Potion — a sparkly collect chime (300 ms): bells rising C6 E6 G6 C7, 35 ms apart, with a
// glitter of high pings.
Ring potion() {
  Ring r(0.3, false);
  const std::array rising = {0, 4, 7, 12};
  for (std::size_t i = 0; i < rising.size(); ++i) bell(r, 0.035 * static_cast<double>(i), midiHz(84 + rising[i]), 0, 0.5);
  for (int i = 0; i < 6; ++i) bell(r, 0.02 + 0.04 * i, midiHz(103 + (i * 5) % 9), 0, 0.12);
  return r;
}

// Vowel colours as three formants (centre Hz, gain).
struct Vowel {
  std::array<double, 3> hz, gain;
};
constexpr Vowel kN{{280, 1700, 2600}, {1, 0.06, 0.03}};  // hummed "n"

// One syllable: from `at` for `len` seconds, gliding in pitch and in vowel.
struct Syllable {
  double at, len, fromHz, toHz;
  Vowel from, to;
};

// A little vocal sound: for each syllable a buzz at the voice's pitch (its harmonics falling
// as 1/n) shaped by the formants of a vowel that glides from one to the next.
Ring voice(double seconds, const std::vector<Syllable>& syllables) {
  static constexpr std::array<double, 3> kWidth = {90, 130, 200};
  Ring r(seconds, false);
  for (const Syllable& s : syllables) {
    double phase = 0;
    draw(r, s.at, s.len, [&](double t) {
      const double u = t / s.len, e = u * u * (3 - 2 * u);
      const double f0 = (s.fromHz + (s.toHz - s.fromHz) * e) * (1 + 0.012 * sine(5.5 * t));
      phase += f0 / kRate;
      double v = 0;
      for (int k = 1; k * f0 < 5000; ++k) {
        double a = 0;
        for (std::size_t i = 0; i < 3; ++i) {
          const double hz = s.from.hz[i] + (s.to.hz[i] - s.from.hz[i]) * e;
          const double gain = s.from.gain[i] + (s.to.gain[i] - s.from.gain[i]) * e;
          const double d = (k * f0 - hz) / kWidth[i];
          a += gain / (1 + d * d);
        }
        v += a / k * std::min(1.0, (5000 - k * f0) / 1000) * sine(k * phase);  // fading out towards 5 kHz
      }
      return rise(t, 0.025) * held(t, s.len - 0.07, 0.07) * v;
    });
  }
  return r;
}

// A quiet boy's voice: low pitch, and the formants of a lower, darker vowel.
constexpr Vowel kLowA{{720, 1150, 2450}, {1, 0.42, 0.18}};
constexpr Vowel kLowE{{480, 1750, 2450}, {1, 0.38, 0.18}};
constexpr Vowel kLowU{{330, 1250, 2300}, {1, 0.28, 0.1}};

// A breath: noise through a one-pole low-pass, in quickly and dying away.
void breath(Ring& r, double at, double len, double gain) {
  Noise noise;
  double lp = 0;
  draw(r, at, len, [&](double t) {
    lp += 0.16 * (noise() - lp);
    return gain * rise(t, 0.008) * std::exp(-t / (0.35 * len)) * lp;
  });
}

// The six avatar voices, low-key murmurs that fall in pitch (none rises to coax):
// "n" a short hum; "a" noticing; "n, n" nodding; "...hee" mildly impressed (a breath, then a
// small rise and fall); "fu" a breath of a laugh; "un" a soft yes.
Ring avatar1() { return voice(0.34, {{0, 0.32, 138, 118, kN, kN}}); }
Ring avatar2() { return voice(0.3, {{0, 0.27, 152, 130, kLowA, kLowA}}); }
Ring avatar3() { return voice(0.46, {{0, 0.16, 132, 124, kN, kN}, {0.22, 0.22, 126, 108, kN, kN}}); }
Ring avatar4() {
  Ring r = voice(0.56, {{0.08, 0.17, 122, 140, kLowE, kLowE}, {0.23, 0.3, 140, 114, kLowE, kLowE}});
  breath(r, 0, 0.12, 0.5);
  return r;
}
Ring avatar5() {
  Ring r = voice(0.24, {{0.03, 0.12, 158, 136, kLowU, kLowU}});
  breath(r, 0, 0.2, 0.9);
  return r;
}
Ring avatar6() { return voice(0.38, {{0, 0.36, 134, 112, kLowU, kN}}); }

// ---- output ----

// Takes away any offset from silence, brings the peak to -3 dBFS and, for a one-shot sound,
// fades its last 5 ms to silence.
void finish(Ring& r) {
  double in = 0, out = 0;
  filter(r, [&](double x) {
    out = x - in + 0.9995 * out;
    in = x;
    return out;
  });
  double peak = 0;
  for (double x : r.s) peak = std::max(peak, std::fabs(x));
  const double k = peak > 0 ? std::pow(10.0, -3.0 / 20) / peak : 0;
  const auto fade = static_cast<std::size_t>(0.005 * kRate);
  for (std::size_t i = 0; i < r.s.size(); ++i) {
    const std::size_t left = r.s.size() - 1 - i;
    r.s[i] *= k * (r.loop || left >= fade ? 1.0 : static_cast<double>(left) / static_cast<double>(fade));
  }
}

void writeWav(const std::string& file, const Ring& r) {
  std::string bytes;
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const auto data = static_cast<std::uint32_t>(r.s.size() * 2);
  bytes += "RIFF";
  put(36 + data, 4);
  bytes += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(44100 * 2, 4), put(2, 2), put(16, 2);
  bytes += "data";
  put(data, 4);
  for (double x : r.s) {
    const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767));
    put(static_cast<std::uint16_t>(sample), 2);
  }
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, Ring (*)()> sounds = {
      {"push", push},         {"potion", potion},     {"avatar/1", avatar1}, {"avatar/2", avatar2},
      {"avatar/3", avatar3},  {"avatar/4", avatar4},  {"avatar/5", avatar5}, {"avatar/6", avatar6},
      {"home", home},         {"album", album},       {"charge", charge},    {"tutorial", tutorial},
      {"roulette", roulette}, {"bgm/1", bgm1},        {"bgm/2", bgm2},       {"bgm/3", bgm3},
      {"bgm/4", bgm4},        {"bgm/5", bgm5},        {"bgm/6", bgm6}};
  const auto found = argc == 3 ? sounds.find(argv[1]) : sounds.end();
  if (found == sounds.end()) {
    std::cerr << "usage: synth NAME OUT.wav, NAME one of:";
    for (const auto& [name, make] : sounds) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
  }
  try {
    Ring r = found->second();
    finish(r);
    writeWav(argv[2], r);
  } catch (const std::exception& e) {
    std::cerr << "synth " << argv[1] << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}
