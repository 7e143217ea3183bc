#include "app/setup_step.h"

#include "app/navigation_policy.h"
#include "opener/external_opener.h"
#include "shell/startup.h"

namespace kestrova::app {

Status setup_step(shell::AppHandle& app, std::string_view login_url, std::string_view portal_host) {
  shell::AppHandle handle = app;
  auto url = core::parse_url(login_url);
  if (!url) shell::fatal("valid portal URL: " + url.error().message);
  return app.create_window(shell::WindowSpec{
      .label = std::string(PortalWindowLabel),
      .start_url = std::move(*url),
      .title = std::string(PortalWindowTitle),
      .inner_size = PortalWindowSize,
      .min_inner_size = PortalWindowMinimumSize,
      .max_inner_size = std::nullopt,
      .centred = true,
      .on_navigation =
          [handle, host = std::string(portal_host)](const core::Url& target) {
            return NavigationPolicy(host, *handle.state<opener::ExternalOpener>())(target);
          },
  });
}

}  // namespace kestrova::app
