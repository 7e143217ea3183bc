#include "app/setup_step.h"

#include "app/hand_off_notice.h"
#include "app/navigation_policy.h"
#include "core/report.h"
#include "opener/external_opener.h"

namespace kestrova::app {

Status setup_step(shell::AppHandle& app, std::string_view login_url, std::string_view portal_host,
                  std::span<const std::string_view> frame_hosts) {
  auto url = core::parse_url(login_url);
  if (!url) core::fatal("valid portal URL: " + url.error().message);
  // Found once here: the app state owns the opener and outlives the window's
  // handler, which must not hold the handle (the state would then own itself).
  const auto* opener = app.state<opener::ExternalOpener>();
  if (!opener) return Error{"no external opener is registered"};
  return app.create_window(shell::WindowSpec{
      .label = std::string(PortalWindowLabel),
      .start_url = std::move(*url),
      .title = std::string(PortalWindowTitle),
      .inner_size = PortalWindowSize,
      .min_inner_size = PortalWindowMinimumSize,
      .max_inner_size = std::nullopt,
      .centred = true,
      .on_navigation = NavigationPolicy({.portal_host = std::string(portal_host),
                                         .frame_hosts = {frame_hosts.begin(), frame_hosts.end()}},
                                        *opener, HandOffFailures(app, std::string(PortalWindowLabel))),
  });
}

}  // namespace kestrova::app
