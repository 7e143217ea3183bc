// The "app" command family: what the application says about itself.
#pragma once

#include <string_view>

#include "settings/app_settings.h"
#include "shell/bridge/command.h"

namespace kestrova::shell {

// The version of this web-view shell, which "shell_version" reports.
inline constexpr std::string_view ShellVersion = "0.1.0";

// name, version, identifier, shell_version, bundle_type (null: the program
// is not a bundle) and supports_multiple_windows, as `settings` say.
CommandTable app_commands(const settings::AppSettings& settings);

}  // namespace kestrova::shell
