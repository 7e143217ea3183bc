// The web view's UI delegate: what the web view does when a page asks for
// a new window (window.open), a file chooser, or the camera and microphone.
#pragma once

#import <WebKit/WebKit.h>

// Implements none of the JavaScript panel methods: WebKit then answers them
// itself and shows nothing (alert returns at once, confirm gives false,
// prompt null), as the shell's dialog_answer has it. Nor webViewDidClose:,
// so window.close does nothing.
@interface KestrovaUIDelegate : NSObject <WKUIDelegate>
@end
