// The app on the demo portal (demo/portal.cpp), whose login address it is
// given: the real application, built for the portal host "localhost", with
// the certificate made for this build trusted for that host by its web
// context alone. Outside links go to the desktop, as in the real app.
//
//   kestrova-demo https://localhost:PORT/login
#include <cstdio>
#include <string>

#include "app/run_app.h"
#include "core/embedded_file.h"
#include "opener/external_opener.h"
#include "shell/app/app_state.h"
#include "shell/gtk/backend.h"

namespace kestrova::demo {
// One file: the demo portal's certificate, without its key.
extern const std::span<const core::EmbeddedFile> TrustedCertificate;
}  // namespace kestrova::demo

int main(int argc, char** argv) {
  using namespace kestrova;
  if (argc != 2) {
    std::fputs("usage: kestrova-demo https://localhost:PORT/login (demo/run_demo.sh starts it)\n", stderr);
    return 2;
  }
  auto app = app::build_app(argv[1], "localhost", std::string(opener::DefaultLauncher));
  const auto& pem = demo::TrustedCertificate.front().bytes;
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(reinterpret_cast<const gchar*>(pem.data()),
                                                                static_cast<gssize>(pem.size()), &error);
  if (!certificate) {
    std::fprintf(stderr, "kestrova-demo: the demo certificate: %s\n", error->message);
    return 1;
  }
  webkit_web_context_allow_tls_certificate_for_host(shell::backend_of(app.handle()).web_context, certificate,
                                                    "localhost");
  g_object_unref(certificate);
  app::run_app(std::move(app));
}
