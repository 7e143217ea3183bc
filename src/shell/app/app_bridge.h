// The application's page bridge.
#pragma once

#include "shell/app/app.h"
#include "shell/bridge/bridge_host.h"

namespace kestrova::shell {

// The application's bridge host, made on first use: the application's
// windows are its page host (AppPageHost), its extensions' commands and
// page scripts and the application's own commands are its commands. From
// then on the events emitted to pages (AppState::emit_to_pages) go to its
// event hub.
BridgeHost& bridge_host(AppHandle& app);

}  // namespace kestrova::shell
