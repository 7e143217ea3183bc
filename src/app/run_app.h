// The application's start-up sequence.
#pragma once

#include <string_view>

namespace kestrova::app {

// Prepares the process, assembles the application on the shell with the
// portal at `login_url` on `portal_host`, and runs it. Never returns.
[[noreturn]] void run_app(std::string_view login_url, std::string_view portal_host);

}  // namespace kestrova::app
