// AppKit's global coordinates start at the bottom-left corner of the primary
// display, y growing upward, in points; the shell's (shell/window/geometry.h) start
// at its top-left corner, y growing downward. Here the shell's conversion,
// flip_vertically over the primary display's height, is applied to AppKit's
// displays, windows and pointer.
#pragma once

#import <AppKit/AppKit.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/window/geometry.h"

namespace kestrova::shell::mac {

// `rect` rounded to whole points, with the same origin.
Rect whole_points(NSRect rect);

// A rectangle or point in global points, from AppKit's origin to the
// shell's; and a rectangle back.
Rect top_left_rect(NSRect appkit);
NSPoint top_left_point(NSPoint appkit);
NSRect appkit_rect(Rect top_left);

// The display as the page host describes it. The first display AppKit lists
// is the primary one, CGMainDisplayID's: the one with the menu bar.
MonitorInfo monitor_info(NSScreen* screen);
std::vector<MonitorInfo> monitors();

// The pointer on the virtual screen in physical pixels, at the scale of the
// display it is on; nothing when AppKit knows no display.
std::optional<Point> cursor_position();

}  // namespace kestrova::shell::mac
