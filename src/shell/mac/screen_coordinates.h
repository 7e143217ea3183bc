// AppKit's global coordinates start at the bottom-left corner of the primary
// display with y growing upward; the shell's (shell/geometry.h) start at its
// top-left corner with y growing downward. The conversion between the two
// lives here, and the primary display as window placement sees it.
#pragma once

#import <AppKit/AppKit.h>

#include <optional>

#include "shell/geometry.h"

namespace kestrova::shell::mac {

// The primary display, CGMainDisplayID's: the one with the menu bar, which
// AppKit lists first. Nil when AppKit knows no display.
NSScreen* primary_screen();

// The primary display for placing a window: its scale and its visible frame
// (the screen without the menu bar and the Dock) in physical pixels, origin
// top left. Nothing when there is no display.
std::optional<Screen> placement_screen();

// A point in global coordinates, from the shell's top-left origin to
// AppKit's bottom-left origin, and back.
NSPoint appkit_point(double x, double y);
NSPoint top_left_point(NSPoint appkit);

}  // namespace kestrova::shell::mac
