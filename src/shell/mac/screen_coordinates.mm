#import "shell/mac/screen_coordinates.h"

#include <algorithm>
#include <cmath>

namespace kestrova::shell::mac {
namespace {

// Where y = 0 lies in the shell's coordinates: the primary display's top.
CGFloat primary_top() {
  NSScreen* screen = primary_screen();
  return screen != nil ? NSMaxY([screen frame]) : 0;
}

std::int32_t pixels(CGFloat points, std::int32_t scale) {
  return static_cast<std::int32_t>(std::lround(points * scale));
}

}  // namespace

NSScreen* primary_screen() {
  NSArray* screens = [NSScreen screens];
  return [screens count] > 0 ? [screens objectAtIndex:0] : nil;
}

std::optional<Screen> placement_screen() {
  NSScreen* screen = primary_screen();
  if (screen == nil) return std::nullopt;
  // Macs have whole scale factors (1 or 2); anything else is taken as 1.
  const auto scale = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround([screen backingScaleFactor])));
  const NSRect visible = [screen visibleFrame];
  const NSPoint top_left = top_left_point(NSMakePoint(NSMinX(visible), NSMaxY(visible)));
  return Screen{.server = DisplayServer::other,
                .scale = scale,
                .work_area_pixels = {pixels(top_left.x, scale), pixels(top_left.y, scale),
                                     pixels(NSWidth(visible), scale), pixels(NSHeight(visible), scale)}};
}

NSPoint appkit_point(double x, double y) { return NSMakePoint(x, primary_top() - y); }

NSPoint top_left_point(NSPoint appkit) { return NSMakePoint(appkit.x, primary_top() - appkit.y); }

}  // namespace kestrova::shell::mac
