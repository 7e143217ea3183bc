// WebKit's side of the application's custom URL schemes.
#pragma once

#import <WebKit/WebKit.h>

#include <functional>

#include "core/http.h"
#include "shell/request_scheme.h"

namespace kestrova::shell::mac {

// Serves one request that `web_view` made on a custom scheme. `respond`
// answers it at most once, from any thread; when its last copy goes
// unanswered, the request fails.
using SchemeRequestHandler =
    std::function<void(WKWebView* web_view, core::HttpRequest request, SchemeResponder respond)>;

}  // namespace kestrova::shell::mac

// One custom scheme's handler: each task WebKit starts becomes an
// HttpRequest (method, URL, headers, and the body up to one byte past
// MaxPageRequestBytes, enough to refuse it) for the handler, and its answer
// goes back to WebKit on the main thread, unless WebKit stopped the task
// first, as it does when the page goes away. WebKit raises an exception when
// a stopped task is answered.
@interface KestrovaSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithHandler:(kestrova::shell::mac::SchemeRequestHandler)handler;
@end
