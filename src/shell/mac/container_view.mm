#import "shell/mac/container_view.h"

#import "shell/mac/window.h"

@implementation KestrovaContainerView {
  NSView* web_view_;
}

- (void)setWebView:(NSView*)webView {
  [web_view_ removeFromSuperview];
  web_view_ = webView;
  [self addSubview:webView];
  [self placeWebView];
}

- (void)placeWebView {
  NSWindow* window = [self window];
  const NSRect area = window != nil ? [self convertRect:kestrova::shell::mac::page_area(window) fromView:nil]
                                    : [self bounds];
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
