// Window geometry: where a new window goes, and the arithmetic of pixels and
// coordinate systems. The sizes, positions and monitors are platform.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/platform.h"

namespace kestrova::shell {

// `logical` (the toolkit's units) in physical pixels at `scale`.
Rect to_physical(Rect logical, std::int32_t scale);
Point to_physical(Point logical, std::int32_t scale);

// A rectangle in a space `height` high, measured from the bottom (AppKit's
// screens and views) turned into one measured from the top (the shell's),
// or back: the same arithmetic goes both ways. For the screens, `height` is
// the primary screen's, whose bottom edge AppKit's screen coordinates start from.
Rect flip_vertically(Rect rect, std::int32_t height);
// The same for a position `y` in a view `height` high.
double flip_vertically(double y, double height);

// The kind of display server a window opens on.
enum class DisplayServer { x11, wayland, other };

// What placing a new window needs to know of the display it opens on.
struct Screen {
  DisplayServer server = DisplayServer::other;
  std::int32_t scale = 1;
  // The primary monitor's work area in physical pixels, origin top left.
  Rect work_area_pixels;
};

// The screen a new window opens on: the primary monitor, or the first when
// none is marked primary; with no monitor, nothing but the server is known.
Screen new_window_screen(DisplayServer server, const std::vector<MonitorInfo>& monitors);

// The sizes a window asks for: its web view's (the inner size) and the
// limits of that size.
struct InnerSizes {
  Size inner;
  Size min_inner;
  std::optional<Size> max_inner;
};

// A new window as the backend makes it, in logical units. The web view
// holds the inner size; the window is the web view plus the bars the window
// shows above it (a menu bar inside the window), so the page always gets the
// whole inner size, as where the menu bar is outside the window.
struct WindowLayout {
  Size window;
  std::optional<Size> max_window;
  // The top-left corner of the window's content; nothing when the window
  // system places the window.
  std::optional<Point> position;
  friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

// The logical position of the top-left corner of a window of `window`
// logical size that centres it on a work area: the size is scaled to
// physical pixels, centred on the work area (physical pixels, origin top
// left) with integer halves rounded toward zero, and scaled back. A work
// area smaller than the window gives negative offsets: the window is not
// shrunk to fit.
Point centred_position(Size window, std::int32_t scale, Rect work_area_pixels);

// Lays out a window whose web view starts at `sizes.inner` under
// `bars_height` of bars, below `title_bar_height` of a title bar that the
// window system draws outside the window's size (AppKit's; none where the
// desktop's own frame is not known before the window is shown). The web
// view's size is clamped to its maximum, then to what `screen`'s work area
// leaves it beside the bars and the title bar, so that the whole window
// starts on the work area, and never below its minimum, which wins on a work
// area too small for it. When `centred`, the window is centred on the work
// area, except on Wayland, which lets no program place its own windows: the
// compositor places them. A centred window's top, with the title bar, is
// kept on the work area, where the title bar and the menu bar must stay
// reachable: a window taller than the work area even at its minimum size
// runs off the bottom instead. With no work area known, nothing is clamped.
WindowLayout window_layout(const InnerSizes& sizes, std::int32_t bars_height, std::int32_t title_bar_height,
                           bool centred, const Screen& screen);

}  // namespace kestrova::shell
