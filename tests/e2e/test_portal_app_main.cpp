// The app on a test portal, for tests that need it as a process of its own:
// the portal's login address and its certificate file come from the
// environment, and outside links go to the recording launcher.
#include <cstdio>
#include <cstdlib>

#include "app/run_app.h"
#include "recording_launcher.h"
#include "shell/app/app_state.h"
#include "shell/gtk/backend.h"
#include "support/test_portal.h"

int main() {
  using namespace kestrova;
  const char* login = std::getenv("KESTROVA_TEST_PORTAL_LOGIN");
  const char* certificate_file = std::getenv("KESTROVA_TEST_PORTAL_CERTIFICATE");
  if (!login || !certificate_file) {
    std::fputs("KESTROVA_TEST_PORTAL_LOGIN and KESTROVA_TEST_PORTAL_CERTIFICATE must be set\n", stderr);
    return 2;
  }
  auto app = app::build_app(login, testing::TestPortal::Host, test::RecordingLauncher::path());
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(certificate_file, &error);
  if (!certificate) {
    std::fprintf(stderr, "test portal certificate: %s\n", error->message);
    return 2;
  }
  webkit_web_context_allow_tls_certificate_for_host(shell::backend_of(app.handle()).web_context, certificate,
                                                    std::string(testing::TestPortal::Host).c_str());
  g_object_unref(certificate);
  app::run_app(std::move(app));
}
