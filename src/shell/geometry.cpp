/*
 * Works out a new window's layout: window_layout clamps the inner size, adds the height of the
 * bars and, when centring is asked for outside Wayland, has centred_position place the result on
 * the work area.
 */
#include "shell/geometry.h"

#include <algorithm>

namespace kestrova::shell {
namespace {

Size with_bars(Size inner, std::int32_t bars_height) { return {inner.width, inner.height + bars_height}; }

}  // namespace

Point centred_position(Size window, std::int32_t scale, Rect work_area_pixels) {
  // At scale 2, an 800 by 600 window on a 1920 by 1080 area at the origin gives pixel offsets 160
  // and -60, so the result is (80, -30).
  const std::int32_t width = window.width * scale;
  const std::int32_t height = window.height * scale;
  // C++ integer division truncates toward zero, as the placement rule asks.
  const std::int32_t x = (work_area_pixels.width - width) / 2 + work_area_pixels.x;
  const std::int32_t y = (work_area_pixels.height - height) / 2 + work_area_pixels.y;
  return {x / scale, y / scale};
}

WindowLayout window_layout(const InnerSizes& sizes, std::int32_t bars_height, bool centred, const Screen& screen) {
  // The maximum is applied after the minimum, so it wins where the two conflict.
  Size inner{std::max(sizes.inner.width, sizes.min_inner.width), std::max(sizes.inner.height, sizes.min_inner.height)};
  if (sizes.max_inner) {
    inner = {std::min(inner.width, sizes.max_inner->width), std::min(inner.height, sizes.max_inner->height)};
  }
  WindowLayout layout{.window = with_bars(inner, bars_height)};
  if (sizes.max_inner) layout.max_window = with_bars(*sizes.max_inner, bars_height);
  // Wayland gives clients no way to place their own top-level windows, so the position stays unset
  // there.
  if (centred && screen.server != DisplayServer::wayland) {
    layout.position = centred_position(layout.window, screen.scale, screen.work_area_pixels);
  }
  return layout;
}

}  // namespace kestrova::shell
