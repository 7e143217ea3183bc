// The page bridge on a web view: its page scripts, the message handler and
// the URL schemes that serve it, bound to the web view's label and origin.
#pragma once

#include "shell/gtk/backend.h"

namespace kestrova::shell {

// A user content manager for the web view of `entry`. Pass it as the web
// view's "user-content-manager" property, then call install_page_bridge,
// which takes over the reference returned here.
WebKitUserContentManager* page_content_manager(AppHandle& app, const WindowEntry& entry);

// Binds `web_view` (made with page_content_manager) to the label and start
// URL of `entry` for as long as it exists.
void install_page_bridge(AppHandle& app, const WindowEntry& entry, WebKitWebView* web_view);

}  // namespace kestrova::shell
