// The web view of a window: its settings and the engine's requests to it.
#pragma once

#include "shell/gtk/backend.h"

namespace kestrova::shell {

// Creates the web view for `entry`'s window on the application's web
// context; every navigation it submits goes to entry.on_navigation.
WebKitWebView* create_web_view(AppHandle& app, WindowEntry& entry);

}  // namespace kestrova::shell
