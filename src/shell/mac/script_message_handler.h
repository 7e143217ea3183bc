// WebKit's side of the "ipc" script-message handler.
#pragma once

#import <WebKit/WebKit.h>

#include <functional>
#include <optional>
#include <string>

namespace kestrova::shell::mac {

// One message a page of `web_view` posted: its text, nothing when its body
// is not a string, and the URL of the frame that posted it.
using ScriptMessageReceiver =
    std::function<void(WKWebView* web_view, std::optional<std::string> text, std::string frame_url)>;

}  // namespace kestrova::shell::mac

// Passes each message to the receiver, on the main thread, where WebKit
// delivers them. The user content controller keeps its handlers alive, so
// the receiver must not keep the web view or its configuration alive in
// turn: it is handed the web view with every message.
@interface KestrovaScriptMessageHandler : NSObject <WKScriptMessageHandler>
- (instancetype)initWithReceiver:(kestrova::shell::mac::ScriptMessageReceiver)receiver;
@end
