#include "shell/geometry.h"

#include <algorithm>

namespace kestrova::shell {

Point centred_position(Size inner, Size min_inner, std::optional<Size> max_inner, std::int32_t scale,
                       Rect work_area_pixels) {
  Size clamped{std::max(inner.width, min_inner.width), std::max(inner.height, min_inner.height)};
  if (max_inner) {
    clamped = {std::min(clamped.width, max_inner->width), std::min(clamped.height, max_inner->height)};
  }
  const std::int32_t width = clamped.width * scale;
  const std::int32_t height = clamped.height * scale;
  // C++ integer division truncates toward zero, as the placement rule asks.
  const std::int32_t x = (work_area_pixels.width - width) / 2 + work_area_pixels.x;
  const std::int32_t y = (work_area_pixels.height - height) / 2 + work_area_pixels.y;
  return {x / scale, y / scale};
}

}  // namespace kestrova::shell
