// The portal web view's WebKit configuration: the neutral WebViewSettings,
// the page scripts, the script-message handler and the two URL schemes.
#pragma once

#import <WebKit/WebKit.h>

#include <string>
#include <vector>

#include "shell/web_view/web_content.h"

namespace kestrova::shell::mac {

// A configuration on WebKit's default persistent data store with the
// settings' preferences.
WKWebViewConfiguration* make_web_view_configuration(const WebViewSettings& settings);

// What the host puts into every page of a web view, and answers for it.
// The configuration keeps the handlers alive.
struct PageContent {
  // Placed in order at document start, in the main frame only.
  std::vector<std::string> scripts;
  // Under the name "ipc".
  id<WKScriptMessageHandler> messages = nil;
  // The local content scheme and the request scheme.
  id<WKURLSchemeHandler> local_content = nil;
  id<WKURLSchemeHandler> requests = nil;
};

// Adds `content` to `configuration`, before a web view is made with it. A
// scheme that already has a handler there keeps it: WebKit allows one.
void add_page_content(WKWebViewConfiguration* configuration, const PageContent& content);

// The settings that belong to the web view rather than its configuration.
void apply_view_settings(WKWebView* web_view, const WebViewSettings& settings);

}  // namespace kestrova::shell::mac
