// The web view of a window: its settings and the engine's requests to it.
#pragma once

#include <memory>

#include "shell/gtk/backend.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell {

// Creates the web view for `web_view`, the shell's side of it, in `window`
// on the application's web context, with the portal's web view settings and
// its page scripts. Every request of the engine goes to `web_view`, which
// the web view keeps for as long as it lives.
WebKitWebView* create_web_view(Backend& backend, GtkWindow* window, std::shared_ptr<WebView> web_view);

// The shell's side of `web_view`, or nullptr for a web view the shell does
// not serve.
std::shared_ptr<WebView> shell_web_view(WebKitWebView* web_view);

// Registers the shell's URL schemes on `context`: local content and page
// requests, served for the web views of the shell. Once per context, before
// its first web process.
void register_schemes(WebKitWebContext* context);

}  // namespace kestrova::shell
