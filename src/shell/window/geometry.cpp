/*
 * Computes a new window's size, size limit and position from a requested web view size and a list
 * of monitors, keeping no state between calls. new_window_screen reduces one monitor to a whole
 * scale and a work area. window_layout takes that Screen, clamps the inner size in logical units,
 * adds the bars, and passes the full window size to centred_position, which does its centring in
 * physical pixels.
 */
#include "shell/window/geometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova::shell {
namespace {

Size with_bars(Size inner, std::int32_t bars_height) { return {inner.width, inner.height + bars_height}; }

}  // namespace

Rect to_physical(Rect logical, std::int32_t scale) {
  return {logical.x * scale, logical.y * scale, logical.width * scale, logical.height * scale};
}

Point to_physical(Point logical, std::int32_t scale) { return {logical.x * scale, logical.y * scale}; }

// Subtracting the height as well moves the origin to the opposite edge: in a space 900 high, y 100
// with height 200 becomes 600, and flipping again gives 100.
Rect flip_vertically(Rect rect, std::int32_t height) {
  return {rect.x, height - rect.y - rect.height, rect.width, rect.height};
}

double flip_vertically(double y, double height) { return height - y; }

Screen new_window_screen(DisplayServer server, const std::vector<MonitorInfo>& monitors) {
  Screen screen{.server = server};
  if (monitors.empty()) return screen;
  const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
  const MonitorInfo& monitor = primary == monitors.end() ? monitors.front() : *primary;
  // Fractional factors become whole ones, halves away from zero: 1.25 gives 1 and 1.5 gives 2.
  screen.scale = static_cast<std::int32_t>(std::lround(monitor.scale_factor));
  screen.work_area_pixels = monitor.work_area;
  return screen;
}

Point centred_position(Size window, std::int32_t scale, Rect work_area_pixels) {
  const std::int32_t width = window.width * scale;
  const std::int32_t height = window.height * scale;
  // C++ integer division truncates toward zero, as the placement rule asks.
  const std::int32_t x = (work_area_pixels.width - width) / 2 + work_area_pixels.x;
  const std::int32_t y = (work_area_pixels.height - height) / 2 + work_area_pixels.y;
  // An 800x600 window at scale 2 on a 1920x1080 area at the origin gets pixel offsets 160 and -60,
  // so 80 and -30 here.
  return {x / scale, y / scale};
}

WindowLayout window_layout(const InnerSizes& sizes, std::int32_t bars_height, std::int32_t title_bar_height,
                           bool centred, const Screen& screen) {
  Size inner{std::max(sizes.inner.width, sizes.min_inner.width), std::max(sizes.inner.height, sizes.min_inner.height)};
  if (sizes.max_inner) {
    inner = {std::min(inner.width, sizes.max_inner->width), std::min(inner.height, sizes.max_inner->height)};
  }
  const Rect& work_area = screen.work_area_pixels;
  // A Screen left at its defaults has an empty work area, which skips both the clamp and the top
  // limit below.
  const bool work_area_known = work_area.width > 0 && work_area.height > 0;
  if (work_area_known) {
    // In logical units, as the sizes are; the minimum wins over the work area.
    const Size room{work_area.width / screen.scale,
                    work_area.height / screen.scale - bars_height - title_bar_height};
    // The minimum is applied last so that it wins: with room for 1028, a height of 1200 becomes
    // 1028, but 1100 if that is the minimum.
    inner = {std::max(std::min(inner.width, room.width), sizes.min_inner.width),
             std::max(std::min(inner.height, room.height), sizes.min_inner.height)};
  }
  WindowLayout layout{.window = with_bars(inner, bars_height)};
  if (sizes.max_inner) layout.max_window = with_bars(*sizes.max_inner, bars_height);
  if (centred && screen.server != DisplayServer::wayland) {
    Point position = centred_position(layout.window, screen.scale, work_area);
    if (work_area_known) position.y = std::max(position.y, work_area.y / screen.scale + title_bar_height);
    layout.position = position;
  }
  return layout;
}

}  // namespace kestrova::shell
