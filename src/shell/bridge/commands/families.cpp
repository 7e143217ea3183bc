/*
 * Gathers the shell's command tables under their family names. The empty tables still occupy their
 * names, so when the bridge host merges in the extensions, one called "menu" is not added.
 */
#include "shell/bridge/commands/families.h"

#include "shell/bridge/commands/app_commands.h"
#include "shell/bridge/commands/path_commands.h"
#include "shell/bridge/commands/window_commands.h"

namespace kestrova::shell {

CommandFamilies shell_command_families(const settings::AppSettings& settings, EventHub& hub) {
  return {
      {"app", app_commands(settings)},
      {"event", event_commands(hub)},
      {"path", path_commands()},
      {"window", window_commands()},
      {"webview", webview_commands()},
      {"image", {}},
      {"menu", {}},
      {"tray", {}},
      {"resources", {}},
  };
}

}  // namespace kestrova::shell
