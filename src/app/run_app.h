// The application's start-up sequence.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/app/app.h"

namespace kestrova::app {

// Prepares the process and assembles the application on the shell with the
// portal at `login_url` on `portal_host` (and `frame_hosts` in its frames),
// handing outside links to `launcher`. Start-up stops when it cannot be built.
shell::App build_app(std::string_view login_url, std::string_view portal_host, std::string launcher,
                     std::span<const std::string_view> frame_hosts = {});

// Runs `app` until it ends. Never returns.
[[noreturn]] void run_app(shell::App app);

// Builds the application with the desktop's launcher and runs it. Never returns.
[[noreturn]] void run_app(std::string_view login_url, std::string_view portal_host,
                          std::span<const std::string_view> frame_hosts = {});

}  // namespace kestrova::app
