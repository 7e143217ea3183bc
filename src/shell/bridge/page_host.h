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
#include "shell/platform.h"

namespace kestrova::shell {

// The failure of an act on a window that is not there (closed, or never made).
inline Error window_not_found(std::string_view label) { return Error{"window not found: " + std::string(label)}; }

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
