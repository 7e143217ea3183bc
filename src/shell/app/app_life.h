// The application's life as its platform reports it: the launch and later
// activations, windows asked to close and gone, the end of the event loop.
// Each function is what one platform callback calls; all run on the main
// thread.
#pragma once

#include <array>
#include <csignal>
#include <string_view>
#include <vector>

#include "core/url.h"
#include "shell/app/app.h"

namespace kestrova::shell {

// The signals that end the application as Quit does: a clean exit, status 0.
inline constexpr std::array<int, 3> QuitSignals = {SIGTERM, SIGINT, SIGHUP};

// Delivers `event` to the run-event handler, if one is running.
void deliver(AppHandle& app, RunEvent& event);

// The platform activated the application. The first activation is the
// launch: the setup step runs, once, then Ready; start-up stops when the
// setup step fails. A later one is a second launch (Linux): Reopen, and the
// open windows are brought forward; no window is made.
void activated(AppHandle& app);

// The Dock icon was clicked while the application runs (macOS): Reopen.
// Returns whether AppKit goes on with its own reopen handling.
bool reopened(AppHandle& app, bool has_visible_windows);

// URLs the system asked the application to open, those that parse: Opened.
void opened(AppHandle& app, std::vector<core::Url> urls);

// The window `label` was asked to close (its close button, Close Window):
// WindowCloseRequested. Returns whether it closes at once; otherwise its
// page is asked first (WebView::close_requested), and the window closes
// when the page agrees (window_close_agreed). The run-event handler does
// not prevent it.
bool window_close_requested(AppHandle& app, std::string_view label);

// Quit, from the menu bar or the desktop: each window's page is asked as
// closing asks it, and once every page has agreed the loop ends (no
// ExitRequested: a Quit is not the handler's to prevent). A page whose
// user stays calls the Quit off. A quit signal or the desktop session's
// end does not come here: it ends the loop at once and asks no page.
void quit_requested(AppHandle& app);

// The page of the window `label` agreed to be left after a close or Quit
// asked it: the window is destroyed, or the Quit goes on.
void window_close_agreed(AppHandle& app, std::string_view label);
// Its user chose to stay: the window stays open, and a Quit is off.
void window_close_refused(AppHandle& app, std::string_view label);

// What the event loop does once a window has gone.
enum class AfterWindowGone {
  carry_on,      // other windows are open
  exit,          // the last window went: the loop ends, status 0
  keep_running,  // the last window went, and the run-event handler prevented the exit
};

// The window `label` has been destroyed: it is forgotten, WindowDestroyed;
// when it was the last, ExitRequested, which the handler may prevent.
AfterWindowGone window_destroyed(AppHandle& app, std::string_view label);

// The event loop has ended: Exit, after which the run-event handler hears
// nothing more; windows still open are destroyed quietly.
void loop_ended(AppHandle& app);

}  // namespace kestrova::shell
