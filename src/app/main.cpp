#include "app/portal.h"
#include "app/run_app.h"

// The application takes no arguments and reads no environment of its own.
int main() {
  kestrova::app::run_app(kestrova::app::PortalLoginUrl, kestrova::app::PortalHost, kestrova::app::FrameHosts);
}
