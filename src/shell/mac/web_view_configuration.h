// The portal web view's WebKit settings, from the neutral WebViewSettings.
#pragma once

#import <WebKit/WebKit.h>

#include "shell/web_content.h"

namespace kestrova::shell::mac {

// A configuration on WebKit's default persistent data store with the
// settings' preferences. The page host adds the user scripts, the message
// handler and the scheme handlers.
WKWebViewConfiguration* make_web_view_configuration(const WebViewSettings& settings);

// The settings that belong to the web view rather than its configuration.
void apply_view_settings(WKWebView* web_view, const WebViewSettings& settings);

}  // namespace kestrova::shell::mac
