// Windows: NSWindow, its delegate, and the web view in it.
#import "shell/mac/window.h"

#include <dispatch/dispatch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app/app_life.h"
#import "shell/mac/backend.h"
#import "shell/mac/container_view.h"
#import "shell/mac/screen_coordinates.h"
#import "shell/mac/text.h"
#import "shell/mac/web_view.h"
#include "shell/window/geometry.h"

// Tells the shell, by the window's label, of its close button and of its
// closing.
@interface KestrovaWindowDelegate : NSObject <NSWindowDelegate>
- (instancetype)initWithApp:(const kestrova::shell::AppHandle&)app label:(std::string)label;
@end

@implementation KestrovaWindowDelegate {
  // Weak: the application's state holds the window, which holds this.
  std::optional<kestrova::shell::WeakAppHandle> app_;
  std::string label_;
}

- (instancetype)initWithApp:(const kestrova::shell::AppHandle&)app label:(std::string)label {
  if ((self = [super init])) {
    app_.emplace(app);
    label_ = std::move(label);
  }
  return self;
}

- (BOOL)windowShouldClose:(NSWindow*)sender {
  auto app = app_->lock();
  return !app || kestrova::shell::window_close_requested(*app, label_);
}

- (void)windowWillClose:(NSNotification*)notification {
  // The shell lets go of the window, and of this delegate, while AppKit is
  // still closing it: the window stays until the loop's next turn, this
  // delegate until the method returns.
  NSWindow* window = [notification object];
  dispatch_async(dispatch_get_main_queue(), ^{
    (void)window;
  });
  KestrovaWindowDelegate* keep = self;
  auto app = keep->app_->lock();
  if (!app) return;
  if (kestrova::shell::window_destroyed(*app, keep->label_) == kestrova::shell::AfterWindowGone::exit) {
    kestrova::shell::mac::end_loop();
  }
}

@end

namespace kestrova::shell::mac {
namespace {

constexpr NSWindowStyleMask WindowStyle = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                          NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable |
                                          NSWindowStyleMaskFullSizeContentView;

NSSize plus(Size size, NSSize extra) { return NSMakeSize(size.width + extra.width, size.height + extra.height); }

// A window for `window_spec`, laid out by window_layout on `screens`, whose
// content view fills its whole frame: its page area, below the title bar,
// has the layout's size and cannot be resized below the minimum inner size
// or past the layout's maximum. Not shown yet.
NSWindow* open_window(const WindowSpec& window_spec, const std::vector<MonitorInfo>& screens, NSView* content) {
  const Size inner = window_spec.inner_size;
  NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, inner.width, inner.height)
                                                 styleMask:WindowStyle
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  // ARC owns the window: AppKit must not release it a second time on close.
  [window setReleasedWhenClosed:NO];
  [window setTitle:ns_string(window_spec.title)];
  [window setContentView:content];

  // The title bar lies over the content: whatever the frame holds beyond the
  // page area is added to every size, so the page gets the sizes asked for,
  // and the title bar is what the screen's visible frame must hold besides.
  const NSSize frame_size = [window frame].size;
  const NSRect area = page_area(window);
  const NSSize chrome = NSMakeSize(frame_size.width - NSWidth(area), frame_size.height - NSHeight(area));
  // The menu bar is outside the window. With no display known, AppKit
  // places the window itself.
  const WindowLayout layout =
      window_layout({inner, window_spec.min_inner_size, window_spec.max_inner_size}, 0,
                    static_cast<std::int32_t>(std::lround(chrome.height)), window_spec.centred && !screens.empty(),
                    new_window_screen(DisplayServer::other, screens));
  [window setMinSize:plus(window_spec.min_inner_size, chrome)];
  if (layout.max_window) [window setMaxSize:plus(*layout.max_window, chrome)];

  NSRect frame = {NSZeroPoint, plus(layout.window, chrome)};
  if (layout.position) {
    // The page area's bottom edge is the frame's; the title bar sits above
    // the page area's top-left corner.
    frame.origin = appkit_rect({layout.position->x, layout.position->y, layout.window.width, layout.window.height})
                       .origin;
    [window setFrame:frame display:NO];
  } else {
    [window setFrame:frame display:NO];
    [window center];
  }
  return window;
}

KestrovaContainerView* container_of(NSWindow* window) {
  return static_cast<KestrovaContainerView*>([window contentView]);
}

std::int32_t window_scale(NSWindow* window) {
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround([window backingScaleFactor])));
}

Theme window_theme(NSWindow* window) {
  if (@available(macOS 10.14, *)) {
    NSAppearanceName best = [[window effectiveAppearance]
        bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
    return [best isEqualToString:NSAppearanceNameDarkAqua] ? Theme::dark : Theme::light;
  }
  // No dark appearance before 10.14.
  return Theme::light;
}

}  // namespace

NSRect page_area(NSWindow* window) { return [window contentLayoutRect]; }

std::shared_ptr<NativeWindow> Backend::make_window(const AppHandle& app, const WindowSpec& window_spec,
                                                   std::shared_ptr<WebView> web_view) {
  // Class-wide: AppKit groups none of the application's windows into tabs.
  if (@available(macOS 10.12, *)) [NSWindow setAllowsAutomaticWindowTabbing:NO];
  auto peer = std::make_shared<WindowPeer>();
  peer->web_view = make_web_view(*this, std::move(web_view));
  KestrovaContainerView* content = [[KestrovaContainerView alloc] initWithFrame:NSZeroRect];
  [content setWebView:peer->web_view];
  peer->window = open_window(window_spec, monitors(), content);
  // Keys go to the page from the start.
  [peer->window makeFirstResponder:peer->web_view];
  peer->delegate = [[KestrovaWindowDelegate alloc] initWithApp:app label:window_spec.label];
  [peer->window setDelegate:peer->delegate];
  return peer;
}

// AppKit keeps no reference to a window's delegate, and may still message
// it; a closed window may live on a moment, its notice must not.
WindowPeer::~WindowPeer() {
  [window setDelegate:nil];
  [container_of(window) forgetNotice];
}

void WindowPeer::present() { [window makeKeyAndOrderFront:nil]; }

// The same path as the close button: windowShouldClose:, then closing.
void WindowPeer::close() { [window performClose:nil]; }

void WindowPeer::destroy() { [window close]; }

void WindowPeer::minimize() { [window miniaturize:nil]; }

void WindowPeer::toggle_maximized() { [window zoom:nil]; }

void WindowPeer::toggle_full_screen() { [window toggleFullScreen:nil]; }

WindowInfo WindowPeer::info() const {
  const std::int32_t scale = window_scale(window);
  const NSWindowStyleMask style = [window styleMask];
  WindowInfo info;
  info.title = utf8([window title]);
  info.scale_factor = scale;
  // AppKit draws the whole frame, title bar included, as the window's own.
  info.surface = to_physical(top_left_rect([window frame]), scale);
  info.outer = info.surface;
  const NSRect in_window = [web_view convertRect:[web_view bounds] toView:nil];
  info.web_view =
      to_physical(flip_vertically(whole_points(in_window), whole_points([window frame]).height), scale);
  info.focused = [window isKeyWindow];
  info.visible = [window isVisible];
  info.maximized = [window isZoomed];
  info.minimized = [window isMiniaturized];
  info.fullscreen = (style & NSWindowStyleMaskFullScreen) != 0;
  info.resizable = (style & NSWindowStyleMaskResizable) != 0;
  info.decorated = (style & NSWindowStyleMaskTitled) != 0;
  info.closable = (style & NSWindowStyleMaskClosable) != 0;
  info.minimizable = (style & NSWindowStyleMaskMiniaturizable) != 0;
  // The zoom button works while the window resizes.
  info.maximizable = info.resizable;
  info.always_on_top = [window level] > NSNormalWindowLevel;
  // AppKit has no disabled windows.
  info.enabled = true;
  info.theme = window_theme(window);
  if (NSScreen* screen = [window screen]) info.monitor = monitor_info(screen);
  return info;
}

// AppKit moves the window from the original mouse-down, which the web view
// kept: the page's request comes after it.
Status WindowPeer::start_dragging() { return [web_view dragWindow]; }

void WindowPeer::show_notice(const WindowNotice& notice, std::function<void()> closed) {
  [container_of(window) showNotice:notice closed:std::move(closed)];
}

}  // namespace kestrova::shell::mac
