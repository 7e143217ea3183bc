// The real application in this process, with the test portal as its portal
// and the test certificate trusted by its web context alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/app.h"
#include "shell/gtk/backend.h"
#include "support/test_portal.h"

namespace kestrova::testing {

class PortalApp {
 public:
  // Starts the app on `portal` at `start_path`, handing links off to
  // `launcher` (an absolute path), with `frame_hosts` loading in the
  // portal's frames, and waits until the window exists.
  explicit PortalApp(TestPortal& portal, std::string start_path = "/login",
                     std::optional<std::string> launcher = std::nullopt,
                     std::vector<std::string_view> frame_hosts = {});

  shell::AppHandle& handle() { return app_->handle(); }
  GtkWindow* window();
  WebKitWebView* web_view();

 private:
  std::optional<shell::App> app_;
};

}  // namespace kestrova::testing
