#import "shell/mac/window.h"

#include <optional>

#import "shell/mac/container_view.h"
#import "shell/mac/screen_coordinates.h"
#import "shell/mac/text.h"

namespace kestrova::shell::mac {
namespace {

constexpr NSWindowStyleMask WindowStyle = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                          NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable |
                                          NSWindowStyleMaskFullSizeContentView;

NSSize plus(Size size, NSSize extra) { return NSMakeSize(size.width + extra.width, size.height + extra.height); }

}  // namespace

NSRect page_area(NSWindow* window) { return [window contentLayoutRect]; }

NSWindow* open_window(const InnerSizes& sizes, bool centred, std::string_view title) {
  if (@available(macOS 10.12, *)) [NSWindow setAllowsAutomaticWindowTabbing:NO];
  const std::optional<Screen> screen = placement_screen();
  const WindowLayout layout = window_layout(sizes, 0, centred && screen, screen.value_or(Screen{}));

  NSWindow* window =
      [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, layout.window.width, layout.window.height)
                                  styleMask:WindowStyle
                                    backing:NSBackingStoreBuffered
                                      defer:NO];
  // ARC owns the window: AppKit must not release it a second time on close.
  [window setReleasedWhenClosed:NO];
  [window setTitle:ns_string(title)];
  [window setContentView:[[KestrovaContainerView alloc] initWithFrame:NSZeroRect]];

  // The title bar lies over the content: whatever the frame holds beyond the
  // page area is added to every size, so the page gets the sizes asked for.
  const NSSize frame_size = [window frame].size;
  const NSRect area = page_area(window);
  const NSSize chrome = NSMakeSize(frame_size.width - NSWidth(area), frame_size.height - NSHeight(area));
  [window setMinSize:plus(sizes.min_inner, chrome)];
  if (layout.max_window) [window setMaxSize:plus(*layout.max_window, chrome)];

  NSRect frame = {NSZeroPoint, plus(layout.window, chrome)};
  if (layout.position) {
    // The title bar sits above the page area's top-left corner.
    frame.origin = appkit_point(layout.position->x, layout.position->y + layout.window.height);
    [window setFrame:frame display:NO];
  } else {
    [window setFrame:frame display:NO];
    [window center];
  }
  [window makeKeyAndOrderFront:nil];
  return window;
}

}  // namespace kestrova::shell::mac
