// The portal window's content view, which holds its web view.
#pragma once

#import <AppKit/AppKit.h>

#include <functional>

#include "shell/platform.h"

// Lays its web view out over the window's area below the title bar (the
// window's content fills the whole frame), below the bar of a notice while
// one is shown, and hands a key press that reaches it unhandled, one the
// page did not take, to the main menu, so the menu's shortcuts work while a
// page has focus.
@interface KestrovaContainerView : NSView
- (void)setWebView:(NSView*)webView;
// NativeWindow::show_notice.
- (void)showNotice:(const kestrova::shell::WindowNotice&)notice closed:(std::function<void()>)closed;
// The window is going: a notice shown goes, telling no one.
- (void)forgetNotice;
@end
