// The web context every web view of the application shares.
#pragma once

#include <webkit2/webkit2.h>

#include "settings/app_settings.h"

namespace kestrova::shell {

// A web context with a persistent website data store (cookies included) in
// folders named by the application identifier under the user's XDG data and
// cache directories, the web process sandbox on, the shell's URL schemes
// registered, and pages and spelling in the user's languages. Start-up stops
// for the environment when no web process sandbox can be made or the data
// folder cannot be made.
WebKitWebContext* create_web_context(const settings::AppSettings& settings);

}  // namespace kestrova::shell
