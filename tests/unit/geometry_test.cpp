#include "shell/geometry.h"

#include <gtest/gtest.h>

namespace kestrova::shell {
namespace {

TEST(CentredPosition, CentresOnTheWorkAreaWithIntegerArithmetic) {
  const Size window{1280, 840};
  const struct {
    const char* what;
    std::int32_t scale;
    Rect work_area;
    Point expected;
  } cases[] = {
      // (2880 - 2560) / 2 = 160 and (1800 - 1680) / 2 = 60 pixels, halved.
      {"scale 2, 1440x900 points", 2, {0, 0, 2880, 1800}, {80, 30}},
      {"work area below a top panel", 1, {0, 27, 1920, 1053}, {320, 133}},
      {"work area right of a dock", 1, {64, 0, 1856, 1080}, {352, 120}},
      {"odd leftover rounds toward zero", 1, {0, 0, 1281, 841}, {0, 0}},
      // (2881 - 2560) / 2 = 160 pixels: the odd pixel is dropped before halving.
      {"odd leftover at scale 2", 2, {0, 0, 2881, 1801}, {80, 30}},
      // ((1746 - 1680) / 2 + 54) / 2 = 43: the scaled-back position is truncated too.
      {"scale 2, panel of 27 points", 2, {0, 54, 2880, 1746}, {80, 43}},
      // Smaller than the window: negative offsets, halves toward zero, no shrinking.
      {"smaller work area", 1, {0, 0, 1024, 768}, {-128, -36}},
      {"smaller odd work area", 1, {0, 0, 1023, 767}, {-128, -36}},
      {"smaller, scale 2", 2, {0, 0, 2047, 1535}, {-128, -36}},
      {"second monitor origin", 1, {1920, 0, 1920, 1080}, {2240, 120}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centred_position(window, c.scale, c.work_area), c.expected) << c.what;
  }
}

TEST(WindowLayout, GivesTheWebViewTheInnerSizeAndCentresTheWholeWindow) {
  const InnerSizes portal{{1280, 840}, {960, 640}, std::nullopt};
  const Screen x11{DisplayServer::x11, 1, {0, 0, 1920, 1080}};
  const Screen x11_scale_2{DisplayServer::x11, 2, {0, 0, 2880, 1800}};
  const Screen wayland{DisplayServer::wayland, 1, {0, 0, 1920, 1080}};
  const Screen other{DisplayServer::other, 1, {0, 0, 1920, 1080}};
  const struct {
    const char* what;
    InnerSizes sizes;
    std::int32_t bars;
    bool centred;
    Screen screen;
    WindowLayout expected;
  } cases[] = {
      {"no bars", portal, 0, true, x11, {{1280, 840}, std::nullopt, Point{320, 120}}},
      // (1080 - 866) / 2 = 107: the menu bar is part of what is centred.
      {"menu bar of 26", portal, 26, true, x11, {{1280, 866}, std::nullopt, Point{320, 107}}},
      // (2880 - 2560) / 2 / 2 = 80 and (1800 - 1732) / 2 / 2 = 17 points.
      {"menu bar at scale 2", portal, 26, true, x11_scale_2, {{1280, 866}, std::nullopt, Point{80, 17}}},
      {"other display servers place too", portal, 26, true, other, {{1280, 866}, std::nullopt, Point{320, 107}}},
      // Wayland lets the compositor place every window.
      {"wayland", portal, 26, true, wayland, {{1280, 866}, std::nullopt, std::nullopt}},
      {"not centred", portal, 26, false, x11, {{1280, 866}, std::nullopt, std::nullopt}},
      {"inner below the minimum is clamped up", {{100, 100}, {960, 640}, std::nullopt}, 26, true, x11,
       {{960, 666}, std::nullopt, Point{480, 207}}},
      {"inner above the maximum is clamped down, the maximum takes the bars",
       {{1280, 840}, {960, 640}, Size{1000, 700}}, 26, true, x11, {{1000, 726}, Size{1000, 726}, Point{460, 177}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_layout(c.sizes, c.bars, c.centred, c.screen), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kestrova::shell
