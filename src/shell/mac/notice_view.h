// The bar a window shows its notices in, at the top of its page area, as
// Safari shows its own banners over a page: in the window, not as a sheet,
// which would stop the user until answered.
#pragma once

#import <AppKit/AppKit.h>

#include <functional>

#include "shell/platform.h"

// Hidden until it shows a notice: its words, then its detail as text the
// user can select and copy, and a button that closes it. It closes itself
// when the notice's time has passed.
@interface KestrovaNoticeView : NSView
// Told when the bar has hidden, so that its superview lays the page out again.
@property(copy) void (^didHide)(void);
// Its height while it shows a notice.
+ (CGFloat)height;
// Shows `notice` in place of the one shown (which is closed first), and
// tells `closed` when it closes.
- (void)show:(const kestrova::shell::WindowNotice&)notice closed:(std::function<void()>)closed;
// Hides it, stops its time, and tells no one: the window is going.
- (void)forget;
@end
