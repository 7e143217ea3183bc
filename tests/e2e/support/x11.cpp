/*
 * Opens a connection to the X server separate from the app's own, and uses it to inspect windows
 * and send input. Lookups walk the direct children of the root window and test their properties;
 * the waiting calls sleep on the connection's socket between looks, up to a shared time limit.
 * Input goes through the XTest extension, so the server handles it like input from real devices.
 * Without a display, the waiting calls report failure, while the other calls take an open display
 * as given.
 */
#include "support/x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "support/main_loop.h"

namespace kestrova::testing {
namespace {

// Returns the value when the property holds a single 32-bit cardinal, and nothing when it is
// absent or of another type.
std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data && count == 1 && format == 32) {
    // Xlib stores 32-bit property items as longs, which are eight bytes on 64-bit systems, hence
    // the cast to unsigned long.
    value = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return value;
}

std::optional<unsigned long> pixel(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  // Keeps the low 24 bits, so padding or alpha above them doesn't spoil a comparison with
  // 0xRRGGBB.
  const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return value;
}

// The four short names stand for the left-hand modifier keys. Other names go to Xlib as they are
// and are case-sensitive, such as "q" or "F11"; an unknown one gives NoSymbol.
KeySym key_named(const std::string& name) {
  if (name == "ctrl") return XK_Control_L;
  if (name == "shift") return XK_Shift_L;
  if (name == "alt") return XK_Alt_L;
  if (name == "super") return XK_Super_L;
  return XStringToKeysym(name.c_str());
}

}  // namespace

X11Client::X11Client() : display_(XOpenDisplay(nullptr)) {
  // Asks for events when children of the root are created, mapped, moved or destroyed;
  // wait_for_window_where() sleeps until such events arrive.
  if (display_) XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
}

X11Client::~X11Client() {
  if (display_) XCloseDisplay(display_);
}

std::string X11Client::title(Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string text;
  // The length is counted in 32-bit units, so up to 4096 bytes of the title are read. A window
  // without the property yields an empty string.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    text.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  return text;
}

int X11Client::count_windows(pid_t pid) {
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  int found = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes attributes;
    // A window without _NET_WM_PID gives an empty optional, which never equals the pid, so it
    // isn't counted.
    if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
        cardinal_property(display_, children[i], "_NET_WM_PID") == static_cast<unsigned long>(pid) &&
        !title(children[i]).empty()) {
      ++found;
    }
  }
  if (children) XFree(children);
  return found;
}

std::optional<Window> X11Client::wait_for_window(pid_t pid, const std::string& wanted) {
  return wait_for_window_where([&](Window window) {
    return cardinal_property(display_, window, "_NET_WM_PID") == static_cast<unsigned long>(pid) &&
           title(window) == wanted;
  });
}

std::optional<Window> X11Client::wait_for_window(pid_t pid, const std::string& wanted, Window previous) {
  return wait_for_window_where([&](Window window) {
    // Leaves out the earlier window by its id, since pid and title alone can't tell the two apart.
    return window != previous &&
           cardinal_property(display_, window, "_NET_WM_PID") == static_cast<unsigned long>(pid) &&
           title(window) == wanted;
  });
}

std::optional<Window> X11Client::wait_for_window(const std::string& wanted) {
  return wait_for_window_where([&](Window window) { return title(window) == wanted; });
}

// Scans all top-level windows, returns the first viewable one that matches, and otherwise sleeps
// and scans again. The deadline is tested after a scan, so there is at least one look however
// short the time.
std::optional<Window> X11Client::wait_for_window_where(const std::function<bool(Window)>& matches) {
  if (!display_) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + DefaultWait;
  while (true) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    std::optional<Window> match;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n && !match; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable && matches(children[i])) {
          match = children[i];
        }
      }
      if (children) XFree(children);
    }
    if (match) return match;
    // Sleep until the X server reports a change under the root, or time is up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Events serve just as wake-ups: their content is dropped because the next pass queries the
    // whole tree again.
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // The result isn't needed: after an event, a timeout or a signal, the loop scans once more and
    // the deadline decides whether to go on.
    poll(&fd, 1, static_cast<int>(left.count()));
  }
}

std::optional<std::pair<std::string, std::string>> X11Client::wm_class(Window window) {
  XClassHint hint{};
  if (!XGetClassHint(display_, window, &hint)) return std::nullopt;
  // Either name can be null, and a std::string can't be built from null, so an empty string takes
  // its place. The strings are copied before Xlib's own are freed.
  std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return names;
}

std::optional<pid_t> X11Client::pid(Window window) {
  const auto value = cardinal_property(display_, window, "_NET_WM_PID");
  if (!value) return std::nullopt;
  return static_cast<pid_t>(*value);
}

std::vector<std::pair<int, int>> X11Client::icon_sizes(Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<std::pair<int, int>> sizes;
  // Images one after another: width, height, then width * height pixels.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1L << 24, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items back as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    // A 2x2 image followed by a 1x1 one makes 9 items: the first starts at 0 and takes 2 + 4, the
    // second starts at 6 and takes 2 + 1, and the loop ends at 9.
    for (unsigned long at = 0; at + 2 <= count;) {
      const unsigned long width = items[at], height = items[at + 1];
      // An image that claims more pixels than there are items left ends the list, and those before
      // it are kept.
      if (width * height > count - at - 2) break;
      sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
      at += 2 + width * height;
    }
  }
  if (data) XFree(data);
  return sizes;
}

std::optional<WindowGeometry> X11Client::geometry(Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own origin gives its place on the screen instead.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return WindowGeometry{x, y, attributes.width, attributes.height};
}

std::optional<std::pair<int, int>> X11Client::minimum_size(Window window) {
  XSizeHints hints{};
  long supplied = 0;
  // The minimum fields mean something only when the PMinSize flag is set, so a window that sets
  // other hints still yields nothing.
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) return std::nullopt;
  return std::pair{hints.min_width, hints.min_height};
}

// Sends the WM_DELETE_WINDOW message, which leaves the decision to the app: it can clean up, ask
// the user or stay open. The window isn't destroyed from here.
void X11Client::request_close(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  // No reply is awaited, so without the flush the message could sit in Xlib's output buffer.
  XFlush(display_);
}

void X11Client::press_keys(Window window, const std::string& keys) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  std::vector<KeyCode> codes;
  std::stringstream parts(keys);
  // Because "+" separates the names, the plus key itself has to be written by its keysym name,
  // "plus".
  for (std::string part; std::getline(parts, part, '+');) {
    codes.push_back(XKeysymToKeycode(display_, key_named(part)));
  }
  // Keys go down in the order given and come up in reverse. "ctrl+shift+q" presses ctrl, shift, q
  // and releases q, shift, ctrl, so the modifiers are held for the whole of the last key's press.
  for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
  // Returns once the server has processed the events; the app may not have reacted yet, so tests
  // still have to wait for the effect.
  XSync(display_, False);
}

// A key pressed here stays down until a second call releases it, which lets a modifier be held
// across pointer actions.
void X11Client::key(const std::string& name, bool pressed) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key_named(name)), pressed ? True : False, CurrentTime);
  XSync(display_, False);
}

void X11Client::move_pointer(Window window, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
  // XTest takes a position on the screen, which is why the window's coordinates are translated
  // first.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
  XSync(display_, False);
}

// A click takes two calls, one to press and one to release.
void X11Client::pointer_button(unsigned button, bool pressed) {
  XTestFakeButtonEvent(display_, button, pressed ? True : False, CurrentTime);
  XSync(display_, False);
}

bool X11Client::wait_for_colour(Window window, int x, int y, unsigned long rgb) {
  int event_base = 0;
  int error_base = 0;
  // The extension has to be queried on this connection before other Damage requests are made; the
  // two base numbers aren't used.
  if (!display_ || !XDamageQueryExtension(display_, &event_base, &error_base)) return false;
  // Told once the window is drawn on after each subtraction.
  const Damage damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
  const auto deadline = std::chrono::steady_clock::now() + DefaultWait;
  bool shown = false;
  while (!(shown = pixel(display_, window, x, y) == rgb)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // Reading the pixel can pull events off the socket into Xlib's queue, where poll() wouldn't
    // see them. Sleeping is therefore skipped when some are already queued.
    if (!XPending(display_)) poll(&fd, 1, static_cast<int>(left.count()));
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
    // An event comes only when the damage goes from empty to non-empty, so it is emptied here to
    // arm the next one. This comes before the pixel is read again: drawing after that point sends
    // a new event.
    XDamageSubtract(display_, damage, None, None);
  }
  XDamageDestroy(display_, damage);
  XSync(display_, False);
  return shown;
}

}  // namespace kestrova::testing
