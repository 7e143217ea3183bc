// The shell's own command families, by name.
#pragma once

#include "settings/app_settings.h"
#include "shell/bridge/command.h"
#include "shell/bridge/commands/event_hub.h"

namespace kestrova::shell {

// app (telling `settings`), event (on `hub`), path, window and webview; and image, menu, tray and
// resources, which hold no command here: they deal in native images, menus,
// tray icons and resource handles that no page of this application needs.
CommandFamilies shell_command_families(const settings::AppSettings& settings, EventHub& hub);

}  // namespace kestrova::shell
