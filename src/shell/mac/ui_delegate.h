// The web view's UI delegate: what the web view does when a page asks for
// a new window (window.open), a file chooser, a JavaScript dialog, or the
// camera and microphone.
#pragma once

#import <WebKit/WebKit.h>

// The JavaScript alert, confirm and prompt panels are alert sheets on the
// web view's window, as the shell's dialog_content has them, within its
// bound on a page's dialogs. WebKit offers no public method for the
// question before a page is left (beforeunload) nor a way to ask a page
// before its window closes, so WebKit leaves such a page without asking.
// webViewDidClose: is not implemented, so window.close does nothing.
@interface KestrovaUIDelegate : NSObject <WKUIDelegate>
@end
