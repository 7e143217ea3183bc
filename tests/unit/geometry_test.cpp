#include "shell/geometry.h"

#include <gtest/gtest.h>

namespace kestrova::shell {
namespace {

TEST(CentredPosition, CentresOnTheWorkAreaWithIntegerArithmetic) {
  const Size portal{1280, 840};
  const Size minimum{960, 640};
  const struct {
    const char* what;
    Size inner;
    std::optional<Size> max;
    std::int32_t scale;
    Rect work_area;
    Point expected;
  } cases[] = {
      // (2880 - 2560) / 2 = 160 and (1800 - 1680) / 2 = 60 pixels, halved.
      {"scale 2, 1440x900 points", portal, std::nullopt, 2, {0, 0, 2880, 1800}, {80, 30}},
      {"work area below a top panel", portal, std::nullopt, 1, {0, 27, 1920, 1053}, {320, 133}},
      {"work area right of a dock", portal, std::nullopt, 1, {64, 0, 1856, 1080}, {352, 120}},
      {"odd leftover rounds toward zero", portal, std::nullopt, 1, {0, 0, 1281, 841}, {0, 0}},
      // Smaller than the window: negative offsets, halves toward zero, no shrinking.
      {"smaller work area", portal, std::nullopt, 1, {0, 0, 1024, 768}, {-128, -36}},
      {"smaller odd work area", portal, std::nullopt, 1, {0, 0, 1023, 767}, {-128, -36}},
      {"smaller, scale 2", portal, std::nullopt, 2, {0, 0, 2047, 1535}, {-128, -36}},
      {"second monitor origin", portal, std::nullopt, 1, {1920, 0, 1920, 1080}, {2240, 120}},
      {"inner below the minimum is clamped up", {100, 100}, std::nullopt, 1, {0, 0, 1920, 1080}, {480, 220}},
      {"inner above a maximum is clamped down", portal, Size{1000, 700}, 1, {0, 0, 1920, 1080}, {460, 190}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centred_position(c.inner, minimum, c.max, c.scale, c.work_area), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kestrova::shell
