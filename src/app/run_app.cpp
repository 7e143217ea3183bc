#include "app/run_app.h"

#include "app/setup_step.h"
#include "opener/opener_extension.h"
#include "settings/app_settings.h"
#include "shell/startup.h"

namespace kestrova::app {

void run_app(std::string_view login_url, std::string_view portal_host) {
  shell::prepare_process();
  shell::Builder builder;
  builder.register_extension(opener::opener_extension());
  builder.setup([login = std::string(login_url), host = std::string(portal_host)](shell::AppHandle& app) {
    return setup_step(app, login, host);
  });
  const settings::AppSettings* settings = nullptr;
  shell::run_on_large_stack([&] { settings = &settings::app_settings(); });
  auto app = builder.build(*settings);
  if (!app) shell::fatal("error while running the Kestrova app: " + app.error().message);
  // Nothing the application does stops a window from closing or an exit.
  app->run([](shell::AppHandle&, shell::RunEvent&) {});
}

}  // namespace kestrova::app
