#import "shell/mac/container_view.h"

#include <utility>

#import "shell/mac/notice_view.h"
#import "shell/mac/window.h"

@implementation KestrovaContainerView {
  NSView* web_view_;
  KestrovaNoticeView* notice_;
}

- (void)setWebView:(NSView*)webView {
  [web_view_ removeFromSuperview];
  web_view_ = webView;
  [self addSubview:webView];
  [self placeWebView];
}

- (void)showNotice:(const kestrova::shell::WindowNotice&)notice closed:(std::function<void()>)closed {
  if (notice_ == nil) {
    notice_ = [[KestrovaNoticeView alloc] initWithFrame:NSZeroRect];
    __weak KestrovaContainerView* container = self;
    [notice_ setDidHide:^{
      [container placeWebView];
    }];
    [self addSubview:notice_];
  }
  [notice_ show:notice closed:std::move(closed)];
  [self placeWebView];
}

- (void)forgetNotice {
  [notice_ forget];
}

// A notice takes its room from the top of the page while it is shown.
- (void)placeWebView {
  NSWindow* window = [self window];
  NSRect area = window != nil ? [self convertRect:kestrova::shell::mac::page_area(window) fromView:nil]
                              : [self bounds];
  if (notice_ != nil && ![notice_ isHidden]) {
    NSRect bar;
    NSDivideRect(area, &bar, &area, [KestrovaNoticeView height], [self isFlipped] ? NSMinYEdge : NSMaxYEdge);
    [notice_ setFrame:bar];
  }
  [web_view_ setFrame:area];
}

- (void)resizeSubviewsWithOldSize:(NSSize)oldSize {
  [self placeWebView];
}

// In full screen the title bar hides, and the area below it changes without
// the window's frame changing.
- (void)viewWillMoveToWindow:(NSWindow*)newWindow {
  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  for (NSString* name in @[ NSWindowDidEnterFullScreenNotification, NSWindowDidExitFullScreenNotification ]) {
    if (NSWindow* window = [self window]) [center removeObserver:self name:name object:window];
    if (newWindow != nil) {
      [center addObserver:self selector:@selector(windowChangedFullScreen:) name:name object:newWindow];
    }
  }
  [super viewWillMoveToWindow:newWindow];
}

- (void)viewDidMoveToWindow {
  [super viewDidMoveToWindow];
  [self placeWebView];
}

- (void)windowChangedFullScreen:(NSNotification*)notification {
  [self placeWebView];
}

- (void)keyDown:(NSEvent*)event {
  if ([NSThread isMainThread] && [[[NSApplication sharedApplication] mainMenu] performKeyEquivalent:event]) return;
  [super keyDown:event];
}

@end
