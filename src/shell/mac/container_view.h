// The portal window's content view, which holds its web view.
#pragma once

#import <AppKit/AppKit.h>

// Lays its web view out over the window's area below the title bar (the
// window's content fills the whole frame), and hands a key press that
// reaches it unhandled, one the page did not take, to the main menu, so
// the menu's shortcuts work while a page has focus.
@interface KestrovaContainerView : NSView
- (void)setWebView:(NSView*)webView;
@end
