// A small X11 client for looking at and driving the app's windows from
// outside, as a user or a window manager would.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kestrova::testing {

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class X11Client {
 public:
  X11Client();
  ~X11Client();
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;

  // Waits for a mapped top-level window of process `pid` titled `title`.
  std::optional<Window> wait_for_window(pid_t pid, const std::string& title);
  // The same, other than `previous`: the next one of that title.
  std::optional<Window> wait_for_window(pid_t pid, const std::string& title, Window previous);
  // Waits for a mapped top-level window titled `title`, of any process.
  std::optional<Window> wait_for_window(const std::string& title);
  // Counts mapped top-level windows of `pid` that have a title.
  int count_windows(pid_t pid);

  std::optional<WindowGeometry> geometry(Window window);
  std::optional<std::pair<int, int>> minimum_size(Window window);
  std::string title(Window window);
  // WM_CLASS: the instance name, then the class name.
  std::optional<std::pair<std::string, std::string>> wm_class(Window window);
  // _NET_WM_PID.
  std::optional<pid_t> pid(Window window);
  // The width and height of each image in _NET_WM_ICON.
  std::vector<std::pair<int, int>> icon_sizes(Window window);

  // The close button: asks the window to close as a window manager would.
  void request_close(Window window);
  // Focuses `window` and presses a key combination such as "ctrl+q".
  void press_keys(Window window, const std::string& keys);
  // Presses or releases one key, named as press_keys names them.
  void key(const std::string& name, bool pressed);
  // Moves the pointer to (x, y) inside `window`.
  void move_pointer(Window window, int x, int y);
  // Presses or releases pointer button `button` (1 primary, 8 back, 9
  // forward, ...) where the pointer is.
  void pointer_button(unsigned button, bool pressed);

  // Waits until the pixel at (x, y) inside `window` shows `rgb` (0xRRGGBB),
  // looking again each time something is drawn there.
  bool wait_for_colour(Window window, int x, int y, unsigned long rgb);

 private:
  std::optional<Window> wait_for_window_where(const std::function<bool(Window)>& matches);
  Display* display_ = nullptr;
};

}  // namespace kestrova::testing
