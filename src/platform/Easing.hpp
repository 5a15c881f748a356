/*
 * Maps animation progress to eased progress with stateless functions of one shared signature, so a
 * curve can be stored and passed as an Fn. The curves run from 0 at t = 0 to 1 at t = 1, and the
 * in-out ones change formula at t = .5.
 */
#pragma once
// Easing curves: pure functions from progress t in [0, 1] to eased progress.
#include <cmath>

namespace platform::easing {

using Fn = float (*)(float);

inline float linear(float t) { return t; }

inline float inQuad(float t) { return t * t; }
inline float outQuad(float t) { return t * (2.f - t); }
inline float inOutQuad(float t) { return t < .5f ? 2.f * t * t : -1.f + (4.f - 2.f * t) * t; }

inline float inCubic(float t) { return t * t * t; }
inline float outCubic(float t) { float u = t - 1.f; return u * u * u + 1.f; }
inline float inOutCubic(float t) {
  return t < .5f ? 4.f * t * t * t : (t - 1.f) * (2.f * t - 2.f) * (2.f * t - 2.f) + 1.f;
}

// 2^-10 is about 0.001, not 0, so the start is pinned to keep an animation from beginning off its
// origin.
inline float inExpo(float t) { return t <= 0.f ? 0.f : std::pow(2.f, 10.f * (t - 1.f)); }
inline float outExpo(float t) { return t >= 1.f ? 1.f : 1.f - std::pow(2.f, -10.f * t); }
inline float inOutExpo(float t) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  return t < .5f ? .5f * std::pow(2.f, 20.f * t - 10.f) : 1.f - .5f * std::pow(2.f, -20.f * t + 10.f);
}

// "back" overshoots past the target and settles.
inline constexpr float kBack = 1.70158f;
// Dips below 0 first: t = .5 gives about -0.088.
inline float inBack(float t) { return t * t * ((kBack + 1.f) * t - kBack); }
inline float outBack(float t) { float u = t - 1.f; return u * u * ((kBack + 1.f) * u + kBack) + 1.f; }
inline float inOutBack(float t) {
  const float s = kBack * 1.525f;
  float u = 2.f * t;
  if (u < 1.f) return .5f * (u * u * ((s + 1.f) * u - s));
  u -= 2.f;
  return .5f * (u * u * ((s + 1.f) * u + s) + 2.f);
}

}  // namespace platform::easing
