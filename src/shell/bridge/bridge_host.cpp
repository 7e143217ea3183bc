/*
 * Assembles one application's bridge by merging the command tables for the request handler and
 * giving the event hub and each request source the same page host. One label names both a window
 * and its web view.
 */
#include "shell/bridge/bridge_host.h"

#include "core/report.h"
#include "shell/bridge/commands/families.h"
#include "shell/bridge/page_scripts.h"

namespace kestrova::shell {
namespace {

// The shell's families, and each extension's commands under its name.
CommandFamilies command_families(const settings::AppSettings& settings, EventHub& events,
                                 CommandFamilies extension_commands) {
  auto families = shell_command_families(settings, events);
  // emplace leaves an existing key alone, so an extension named "event" does not replace the
  // shell's family of that name.
  for (auto& [name, commands] : extension_commands) families.emplace(name, std::move(commands));
  return families;
}

}  // namespace

// Members are initialised in the order the header declares them, and that order matters: events_
// refers to *page_host_, and the event commands inside handler_ refer to events_. `settings` is
// kept by reference and must outlive the host.
BridgeHost::BridgeHost(const settings::AppSettings& settings, BridgeParts parts)
    : settings_(settings),
      page_host_(std::move(parts.page_host)),
      extension_scripts_(std::move(parts.extension_scripts)),
      events_(*page_host_),
      handler_(std::move(parts.key), settings.permission_set,
               command_families(settings, events_, std::move(parts.extension_commands)),
               std::move(parts.app_commands)) {}

std::vector<std::string> BridgeHost::page_scripts(std::string_view label) const {
  std::vector<std::string_view> extension_scripts(extension_scripts_.begin(), extension_scripts_.end());
  auto scripts = page_script_set({.key = handler_.key(),
                                  .window_label = label,
                                  .webview_label = label,
                                  .freeze_object_prototype = settings_.freeze_object_prototype,
                                  .extension_scripts = std::move(extension_scripts)});
  // The scripts are compiled in: one that does not render is a build defect.
  if (!scripts) core::fatal("page scripts: " + scripts.error().message);
  return std::move(*scripts);
}

RequestSource BridgeHost::source(std::string_view label) { return {*page_host_, label, label}; }

}  // namespace kestrova::shell
