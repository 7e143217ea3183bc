/*
 * Starts openbox as a child process and ends it with the object. Starting doesn't wait for it to
 * be ready; a test calls wait_until_running(), which watches the root window for the property that
 * an EWMH window manager sets there.
 */
#include "support/window_manager.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/main_loop.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>  // last: Xlib defines macros such as Status

extern char** environ;

namespace kestrova::testing {

WindowManager::WindowManager() {
  char program[] = "openbox";
  char sm_disable[] = "--sm-disable";
  char* argv[] = {program, sm_disable, nullptr};
  // The child inherits the environment, and with it the display to manage. On failure the pid is
  // set back to -1, which the other methods test.
  if (posix_spawnp(&pid_, program, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
}

WindowManager::~WindowManager() {
  // The check matters: kill() with -1 would signal every process the user may signal. Waiting
  // afterwards reaps the child.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool WindowManager::wait_until_running() {
  if (pid_ <= 0) return false;
  // GDK then hears of root property changes, which wakes the loop.
  GdkWindow* root = gdk_get_default_root_window();
  // Adds to the events already selected, so GDK keeps receiving those it asked for.
  gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  Display* display = gdk_x11_get_default_xdisplay();
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  return wait_until([&] {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       data && count == 1;
    if (data) XFree(data);
    return found;
  });
}

}  // namespace kestrova::testing
