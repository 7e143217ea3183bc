// The application's start-up sequence.
#pragma once

#include <string>
#include <string_view>

#include "shell/app/app.h"

namespace kestrova::app {

// Prepares the process and assembles the application on the shell with the
// portal at `login_url` on `portal_host`, handing outside links to
// `launcher`. Start-up stops when it cannot be built.
shell::App build_app(std::string_view login_url, std::string_view portal_host, std::string launcher);

// Runs `app` until it ends. Never returns.
[[noreturn]] void run_app(shell::App app);

// Builds the application with the desktop's launcher and runs it. Never returns.
[[noreturn]] void run_app(std::string_view login_url, std::string_view portal_host);

}  // namespace kestrova::app
