// The NSWindow behind each of the shell's windows.
#pragma once

#import <AppKit/AppKit.h>

#include <string_view>

#include "shell/geometry.h"

namespace kestrova::shell::mac {

// Opens a window with a title bar, close, minimise and zoom buttons, that
// resizes, and whose content view (a KestrovaContainerView) fills its whole
// frame. Its page area, below the title bar, is `sizes.inner` clamped to
// the limits, and cannot be resized past them. When `centred`, the page
// area's top-left corner is where window_layout puts it on the primary
// display's visible frame; otherwise AppKit centres the window. Automatic
// window tabbing is switched off for the whole application first. The
// window is made key and brought to the front, empty.
NSWindow* open_window(const InnerSizes& sizes, bool centred, std::string_view title);

// The window's area below its title bar, in window coordinates.
NSRect page_area(NSWindow* window);

}  // namespace kestrova::shell::mac
