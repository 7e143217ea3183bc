/*
 * Assembles the application and gives control to its event loop. The opener extension and the
 * setup step are registered on the builder first, then the settings are read and the application
 * is built from them.
 */
#include "app/run_app.h"

#include <vector>

#include "app/setup_step.h"
#include "core/report.h"
#include "opener/opener_extension.h"
#include "settings/app_settings.h"
#include "shell/app/startup.h"

namespace kestrova::app {

shell::App build_app(std::string_view login_url, std::string_view portal_host, std::string launcher,
                     std::span<const std::string_view> frame_hosts) {
  shell::prepare_process();
  shell::Builder builder;
  builder.register_extension(opener::opener_extension(std::move(launcher)));
  // The step runs after this function's arguments may be gone, so it owns copies of both strings.
  // For the frame hosts only the views are copied: their text must live until the step has run.
  builder.setup([login = std::string(login_url), host = std::string(portal_host),
                 frames = std::vector<std::string_view>(frame_hosts.begin(), frame_hosts.end())](shell::AppHandle& app) {
    return setup_step(app, login, host, frames);
  });
  const settings::AppSettings* settings = nullptr;
  shell::run_on_large_stack([&] { settings = &settings::app_settings(); });
  // Dereferencing here relies on the large-stack call having finished its lambda.
  auto app = builder.build(*settings);
  if (!app) core::fatal("error while running the Kestrova app: " + app.error().message);
  return std::move(*app);
}

void run_app(shell::App app) {
  // Nothing the application does stops a window from closing or an exit.
  app.run([](shell::AppHandle&, shell::RunEvent&) {});
}

void run_app(std::string_view login_url, std::string_view portal_host, std::span<const std::string_view> frame_hosts) {
  run_app(build_app(login_url, portal_host, std::string(opener::DefaultLauncher), frame_hosts));
}

}  // namespace kestrova::app
