/*
 * Treats the easing curves as plain functions of progress from 0 to 1, checking the two ends first
 * and then the shapes that set some of them apart.
 */
#include <gtest/gtest.h>

#include "platform/Easing.hpp"

using namespace platform;

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  const easing::Fn curves[] = {easing::linear,  easing::inQuad,  easing::outQuad,  easing::inOutQuad,
                               easing::inCubic, easing::outCubic, easing::inOutCubic, easing::inExpo,
                               easing::outExpo, easing::inOutExpo, easing::inBack,   easing::outBack,
                               easing::inOutBack};
  for (auto f : curves) {
    EXPECT_NEAR(f(0.f), 0.f, 1e-3f);
    EXPECT_NEAR(f(1.f), 1.f, 1e-3f);
  }
}

TEST(Easing, BackOvershootsAndInOutIsSymmetric) {
  float peak = 0;
  // The peak lies somewhere inside the range, so it is searched for in steps of 0.01.
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, easing::outBack(static_cast<float>(i) / 100));
  EXPECT_GT(peak, 1.05f);
  EXPECT_LT(easing::inBack(0.2f), 0.f);
  for (auto f : {easing::inOutQuad, easing::inOutCubic, easing::inOutExpo})
    EXPECT_NEAR(f(0.3f) + f(0.7f), 1.f, 1e-4f);
}
