// The external opener as a shell extension named "opener".
#pragma once

#include "opener/external_opener.h"
#include "shell/app.h"

namespace kestrova::opener {

inline constexpr std::string_view OpenerExtensionName = "opener";

// Registers an ExternalOpener on `launcher` with the application when it is
// built, reachable as app.state<ExternalOpener>().
shell::Extension opener_extension(std::string launcher = std::string(DefaultLauncher));

}  // namespace kestrova::opener
