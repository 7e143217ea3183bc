// The page host of the GTK backend: windows, monitors and pages by label.
#pragma once

#include "shell/gtk/backend.h"
#include "shell/page_host.h"

namespace kestrova::shell {

class GtkPageHost : public PageHost {
 public:
  explicit GtkPageHost(const AppHandle& app) : app_(app) {}

  std::vector<std::string> window_labels() const override;
  std::optional<WindowInfo> window_info(std::string_view label) const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<Point> cursor_position() const override;
  Status toggle_maximize(std::string_view label) override;
  Status start_dragging(std::string_view label) override;
  void print(std::string_view label, Respond respond) override;
  void run_script(std::string_view label, std::string script) override;

 private:
  // The result is for use within the current call. Work that runs later must hold references to
  // the GTK objects instead, as print does.
  WindowEntry* find(std::string_view label) const;

  // Locked only for the length of a lookup, so this host does not keep the application alive.
  WeakAppHandle app_;
};

}  // namespace kestrova::shell
