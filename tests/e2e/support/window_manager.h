// An EWMH window manager (openbox) for the test's X display: full screen,
// maximised and minimised are states a window manager grants.
#pragma once

#include <sys/types.h>

namespace kestrova::testing {

class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Waits until the window manager has announced itself on the root window.
  bool wait_until_running();

 private:
  pid_t pid_ = -1;
};

}  // namespace kestrova::testing
