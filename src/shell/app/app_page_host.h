// The page host of an application: what page commands ask of its windows,
// found by label, and of its platform.
#pragma once

#include "shell/app/app.h"
#include "shell/bridge/page_host.h"

namespace kestrova::shell {

class AppPageHost final : public PageHost {
 public:
  explicit AppPageHost(const AppHandle& app) : app_(app) {}

  std::vector<std::string> window_labels() const override;
  std::optional<WindowInfo> window_info(std::string_view label) const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<Point> cursor_position() const override;
  Status toggle_maximize(std::string_view label) override;
  Status start_dragging(std::string_view label) override;
  void print(std::string_view label, Respond respond) override;
  void run_script(std::string_view label, std::string script) override;

 private:
  WeakAppHandle app_;
};

}  // namespace kestrova::shell
