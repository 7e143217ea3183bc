#include "shell/window/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>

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
    EXPECT_EQ(window_layout(c.sizes, c.bars, 0, c.centred, c.screen), c.expected) << c.what;
  }
}

TEST(WindowLayout, StartsSmallerOnAWorkAreaTooSmallForItButNeverBelowTheMinimum) {
  const InnerSizes portal{{1280, 840}, {960, 640}, std::nullopt};
  const struct {
    const char* what;
    std::int32_t bars;
    std::int32_t title_bar;
    bool centred;
    Screen screen;
    WindowLayout expected;
  } cases[] = {
      // A 1366x768 laptop: the window is the work area's height, centred across.
      {"1366x768, menu bar of 26", 26, 0, true, {DisplayServer::x11, 1, {0, 0, 1366, 768}},
       {{1280, 768}, std::nullopt, Point{43, 0}}},
      {"below a top panel of 27", 26, 0, true, {DisplayServer::x11, 1, {0, 27, 1366, 741}},
       {{1280, 741}, std::nullopt, Point{43, 27}}},
      // The title bar GTK draws on Wayland is outside the window's size; the
      // compositor places the window.
      {"Wayland, its own title bar of 37", 26, 37, true, {DisplayServer::wayland, 1, {0, 0, 1366, 768}},
       {{1280, 731}, std::nullopt, std::nullopt}},
      {"not centred, still clamped", 26, 0, false, {DisplayServer::x11, 1, {0, 0, 1366, 768}},
       {{1280, 768}, std::nullopt, std::nullopt}},
      // A 1280x800 Mac at scale 2: a menu bar of 25 points above the visible
      // frame, a title bar of 28 over the page; the title bar starts where
      // the visible frame does.
      {"1280x800 Mac", 0, 28, true, {DisplayServer::other, 2, {0, 50, 2560, 1550}},
       {{1280, 747}, std::nullopt, Point{0, 53}}},
      // Room enough for the page and the title bar, but centring the page
      // alone would put the title bar under the menu bar: it is kept below.
      {"1440x900 Mac", 0, 28, true, {DisplayServer::other, 2, {0, 50, 2880, 1750}},
       {{1280, 840}, std::nullopt, Point{80, 53}}},
      {"narrower than the window", 26, 0, true, {DisplayServer::x11, 1, {0, 0, 1100, 1080}},
       {{1100, 866}, std::nullopt, Point{0, 107}}},
      // Smaller than the minimum: the minimum wins, and the top stays on the
      // work area, where the menu bar is; the bottom runs off.
      {"smaller than the minimum", 26, 0, true, {DisplayServer::x11, 1, {0, 0, 800, 600}},
       {{960, 666}, std::nullopt, Point{-80, 0}}},
      {"larger: unchanged", 26, 0, true, {DisplayServer::x11, 1, {0, 0, 1920, 1080}},
       {{1280, 866}, std::nullopt, Point{320, 107}}},
      {"no work area known: nothing clamped", 26, 0, false, {DisplayServer::x11, 1, {}},
       {{1280, 866}, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_layout(portal, c.bars, c.title_bar, c.centred, c.screen), c.expected) << c.what;
  }
}

TEST(ToPhysical, ScalesEveryCoordinate) {
  EXPECT_EQ(to_physical(Rect{-10, 27, 1920, 1053}, 1), (Rect{-10, 27, 1920, 1053}));
  EXPECT_EQ(to_physical(Rect{-10, 27, 1440, 873}, 2), (Rect{-20, 54, 2880, 1746}));
  EXPECT_EQ(to_physical(Point{-3, 400}, 2), (Point{-6, 800}));
}

TEST(FlipVertically, TurnsBottomLeftOriginsIntoTopLeftOnesAndBack) {
  // A primary screen 900 high, as AppKit measures from its bottom edge.
  const struct {
    const char* what;
    Rect from_bottom;
    Rect from_top;
  } cases[] = {
      {"the primary screen itself", {0, 0, 1440, 900}, {0, 0, 1440, 900}},
      {"its visible frame: Dock of 70 below, menu bar of 23 above", {0, 70, 1440, 807}, {0, 23, 1440, 807}},
      {"a screen above the primary", {0, 900, 1920, 1080}, {0, -1080, 1920, 1080}},
      {"a screen below and to the left", {-1280, -1024, 1280, 1024}, {-1280, 900, 1280, 1024}},
      {"a screen right, bottoms aligned", {1440, 0, 1920, 1200}, {1440, -300, 1920, 1200}},
      {"empty", {10, 20, 0, 0}, {10, 880, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flip_vertically(c.from_bottom, 900), c.from_top) << c.what;
    EXPECT_EQ(flip_vertically(c.from_top, 900), c.from_bottom) << c.what << ", back";
  }
  // A position in a view 640 high.
  EXPECT_EQ(flip_vertically(0.0, 640.0), 640.0);
  EXPECT_EQ(flip_vertically(639.5, 640.0), 0.5);
  EXPECT_EQ(flip_vertically(700.25, 640.0), -60.25);
}

TEST(NewWindowScreen, IsThePrimaryMonitorOrTheFirst) {
  const MonitorInfo left{.name = "left", .area = {0, 0, 1920, 1080}, .work_area = {0, 27, 1920, 1053}};
  const MonitorInfo right{
      .name = "right", .area = {1920, 0, 2880, 1800}, .work_area = {1920, 0, 2880, 1746}, .scale_factor = 2};
  MonitorInfo right_primary = right;
  right_primary.primary = true;
  const struct {
    const char* what;
    DisplayServer server;
    std::vector<MonitorInfo> monitors;
    Screen expected;
  } cases[] = {
      {"the primary, wherever it is", DisplayServer::x11, {left, right_primary}, {DisplayServer::x11, 2, right.work_area}},
      {"none primary: the first", DisplayServer::wayland, {left, right}, {DisplayServer::wayland, 1, left.work_area}},
      {"no monitor", DisplayServer::other, {}, {DisplayServer::other, 1, {}}},
  };
  for (const auto& c : cases) {
    const Screen screen = new_window_screen(c.server, c.monitors);
    EXPECT_EQ(screen.server, c.expected.server) << c.what;
    EXPECT_EQ(screen.scale, c.expected.scale) << c.what;
    EXPECT_EQ(screen.work_area_pixels, c.expected.work_area_pixels) << c.what;
  }
}

}  // namespace
}  // namespace kestrova::shell
