// What page commands need from the platform: windows, monitors, the pointer,
// printing and running script in a page. The backend implements it; command
// code reads it and turns the answers into JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/bridge/command.h"
#include "shell/geometry.h"

namespace kestrova::shell {

enum class Theme { light, dark };

// A window and its web view as they are now; rectangles in physical pixels.
struct WindowInfo {
  std::string title;
  // What the window draws, on the virtual screen: its web view and the bars
  // above it, and a title bar where the desktop leaves that to the window.
  Rect surface;
  // The whole window with the frame the desktop draws around it.
  Rect outer;
  // Relative to the surface.
  Rect web_view;
  double scale_factor = 1;
  bool focused = false;
  bool visible = false;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool resizable = false;
  bool decorated = false;
  bool closable = false;
  bool minimizable = false;
  bool maximizable = false;
  bool always_on_top = false;
  bool enabled = false;
  Theme theme = Theme::light;
  std::optional<MonitorInfo> monitor;
};

class PageHost {
 public:
  virtual ~PageHost() = default;

  // Labels of the open windows; each window's web view has its label.
  virtual std::vector<std::string> window_labels() const = 0;
  virtual std::optional<WindowInfo> window_info(std::string_view label) const = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  // The pointer on the virtual screen, in physical pixels.
  virtual std::optional<Point> cursor_position() const = 0;

  virtual Status toggle_maximize(std::string_view label) = 0;
  virtual Status start_dragging(std::string_view label) = 0;
  // Shows the print dialog for the web view `label`; answers when it closes.
  virtual void print(std::string_view label, Respond respond) = 0;

  // Runs `script` in the current page of the web view `label`, if there is one.
  virtual void run_script(std::string_view label, std::string script) = 0;
};

}  // namespace kestrova::shell
