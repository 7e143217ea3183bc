// A page's dialogs (alert, confirm, prompt, the question before leaving),
// shown over its window by the shell rather than by the engine, whose own
// question before leaving shows the page's text.
#pragma once

#include <webkit2/webkit2.h>

namespace kestrova::shell {

// The web view's "script-dialog" handler: shows the dialog the shell's side
// of the web view admits, modal to the web view's window alone, and answers
// the engine once, when the user does or the dialog goes with its window;
// answers one it does not admit at once.
gboolean on_script_dialog(WebKitWebView* web_view, WebKitScriptDialog* request, gpointer);

}  // namespace kestrova::shell
