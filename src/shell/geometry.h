// Window geometry: sizes, positions and where a new window goes.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrova::shell {

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The logical position of the top-left corner of a window's content that
// centres it on a work area. The inner size is clamped to the minimum and
// maximum, scaled to physical pixels, centred on the work area (physical
// pixels, origin top left) with integer halves rounded toward zero, and
// scaled back. A work area smaller than the window gives negative offsets:
// the window is not shrunk to fit.
Point centred_position(Size inner, Size min_inner, std::optional<Size> max_inner, std::int32_t scale,
                       Rect work_area_pixels);

}  // namespace kestrova::shell
