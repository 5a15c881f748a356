#pragma once
// A player's taps in tests: at a point, or on the topmost control carrying a value.
#include <gtest/gtest.h>

#include <string>

#include "platform/Runtime.hpp"

namespace testing_support {

inline void press(platform::Runtime& rt, float x, float y) {
  rt.pointerDown(x, y);
  rt.pointerUp(x, y);
}

// At the centre of the topmost visible control carrying `value`, looking in the native layer
// (alerts, the video card) before the stage.
inline void tapValue(platform::Runtime& rt, const std::string& value) {
  auto obj = platform::findByValue(rt.native.layer(), value);
  if (!obj) obj = platform::findByValue(rt.display.stagePtr(), value);
  ASSERT_TRUE(obj) << value;
  const auto b = obj->contentBounds();
  press(rt, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

}  // namespace testing_support
