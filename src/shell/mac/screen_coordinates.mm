#import "shell/mac/screen_coordinates.h"

#include <algorithm>
#include <cmath>

#import "shell/mac/text.h"

namespace kestrova::shell::mac {
namespace {

std::int32_t whole(CGFloat points) { return static_cast<std::int32_t>(std::lround(points)); }

NSScreen* primary_screen() {
  NSArray* screens = [NSScreen screens];
  return [screens count] > 0 ? [screens objectAtIndex:0] : nil;
}

// Where y = 0 lies in the shell's coordinates: the primary display's top.
CGFloat primary_height() {
  NSScreen* screen = primary_screen();
  return screen != nil ? NSMaxY([screen frame]) : 0;
}

// A display's scale factor as a whole number, as the shell counts physical
// pixels: Macs have 1 or 2; no display counts as 1.
std::int32_t scale_of(NSScreen* screen) {
  return screen != nil ? std::max<std::int32_t>(1, whole([screen backingScaleFactor])) : 1;
}

}  // namespace

Rect whole_points(NSRect rect) {
  return {whole(NSMinX(rect)), whole(NSMinY(rect)), whole(NSWidth(rect)), whole(NSHeight(rect))};
}

Rect top_left_rect(NSRect appkit) { return flip_vertically(whole_points(appkit), whole(primary_height())); }

NSPoint top_left_point(NSPoint appkit) {
  return NSMakePoint(appkit.x, flip_vertically(appkit.y, primary_height()));
}

NSRect appkit_rect(Rect top_left) {
  const Rect flipped = flip_vertically(top_left, whole(primary_height()));
  return NSMakeRect(flipped.x, flipped.y, flipped.width, flipped.height);
}

MonitorInfo monitor_info(NSScreen* screen) {
  const std::int32_t scale = scale_of(screen);
  std::optional<std::string> name;
  if (@available(macOS 10.15, *)) {
    if (NSString* localized = [screen localizedName]) name = utf8(localized);
  }
  return {.name = std::move(name),
          .area = to_physical(top_left_rect([screen frame]), scale),
          .work_area = to_physical(top_left_rect([screen visibleFrame]), scale),
          .scale_factor = static_cast<double>(scale),
          .primary = screen == primary_screen()};
}

std::vector<MonitorInfo> monitors() {
  std::vector<MonitorInfo> all;
  for (NSScreen* screen in [NSScreen screens]) all.push_back(monitor_info(screen));
  return all;
}

std::optional<Point> cursor_position() {
  NSScreen* under = primary_screen();
  if (under == nil) return std::nullopt;
  const NSPoint at = [NSEvent mouseLocation];
  for (NSScreen* screen in [NSScreen screens]) {
    if (NSPointInRect(at, [screen frame])) {
      under = screen;
      break;
    }
  }
  const NSPoint top_left = top_left_point(at);
  return to_physical(Point{whole(top_left.x), whole(top_left.y)}, scale_of(under));
}

}  // namespace kestrova::shell::mac
