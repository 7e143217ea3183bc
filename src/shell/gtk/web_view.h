// The web view of a window: its settings and the engine's requests to it.
#pragma once

#include "shell/gtk/backend.h"

namespace kestrova::shell {

// Creates the web view for `entry`'s window (which must exist) on the
// application's web context, with the portal's web view settings: every
// navigation it submits goes to entry.on_navigation, page loads to the
// application's page-load hook, drags over it to the pages' listeners as
// file-drop events; dialogs, file choosers, permissions, side buttons and
// key presses are answered as web_content.h and side_button.h decide.
WebKitWebView* create_web_view(AppHandle& app, WindowEntry& entry);

}  // namespace kestrova::shell
