// WebKit's side of the "ipc" script-message handler.
#pragma once

#import <WebKit/WebKit.h>

// Shared by every web view: each message, on the main thread where WebKit
// delivers them, goes to the shell's side of the web view that received it.
// The user content controller keeps its handlers alive, so this keeps no
// web view.
@interface KestrovaScriptMessageHandler : NSObject <WKScriptMessageHandler>
@end
