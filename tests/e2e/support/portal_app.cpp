#include "support/portal_app.h"

#include <gtest/gtest.h>

#include "app/setup_step.h"
#include "opener/opener_extension.h"
#include "settings/app_settings.h"
#include "shell/app/app_state.h"

namespace kestrova::testing {

PortalApp::PortalApp(TestPortal& portal, std::string start_path, std::optional<std::string> launcher,
                     std::vector<std::string_view> frame_hosts) {
  shell::Builder builder;
  builder.register_extension(launcher ? opener::opener_extension(*launcher) : opener::opener_extension());
  builder.setup([&portal, start_path, frame_hosts](shell::AppHandle& app) {
    return app::setup_step(app, portal.url(start_path), TestPortal::Host, frame_hosts);
  });
  auto built = builder.build(settings::app_settings());
  if (!built) {
    ADD_FAILURE() << built.error().message;
    return;
  }
  app_.emplace(std::move(*built));
  auto& backend = shell::backend_of(handle());
  webkit_web_context_allow_tls_certificate_for_host(backend.web_context, portal.certificate(),
                                                    std::string(TestPortal::Host).c_str());
  // What g_application_run does before its loop; the tests drive the loop.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(backend.application), nullptr, &error)) {
    ADD_FAILURE() << "register: " << error->message;
    g_error_free(error);
    return;
  }
  g_application_activate(G_APPLICATION(backend.application));
}

GtkWindow* PortalApp::window() {
  auto* entry = app_ ? shell::find_window(handle(), app::PortalWindowLabel) : nullptr;
  return entry ? entry->window : nullptr;
}

WebKitWebView* PortalApp::web_view() {
  auto* entry = app_ ? shell::find_window(handle(), app::PortalWindowLabel) : nullptr;
  return entry ? entry->web_view : nullptr;
}

}  // namespace kestrova::testing
