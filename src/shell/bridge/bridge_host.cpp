#include "shell/bridge/bridge_host.h"

#include "shell/app_state.h"
#include "shell/bridge/commands/families.h"
#include "shell/bridge/page_scripts.h"
#include "shell/startup.h"

namespace kestrova::shell {
namespace {

// The shell's families, and each extension's commands under its name. An
// extension cannot take over a family of the shell.
CommandFamilies command_families(const AppHandle& app, EventHub& events) {
  auto families = shell_command_families(events);
  for (const auto& extension : app.extensions()) families.emplace(extension.name, extension.commands);
  return families;
}

}  // namespace

BridgeHost::BridgeHost(const AppHandle& app)
    : settings_(app.settings()),
      page_host_(app),
      events_(page_host_),
      handler_(*app.internals().invoke_key, app.settings().permission_set, command_families(app, events_),
               app.internals().app_commands) {}

std::vector<std::string> BridgeHost::page_scripts(const AppHandle& app, std::string_view label) const {
  std::vector<std::string_view> extension_scripts;
  for (const auto& extension : app.extensions()) extension_scripts.push_back(extension.page_script);
  auto scripts = page_script_set({.key = handler_.key(),
                                  .window_label = label,
                                  .webview_label = label,
                                  .freeze_object_prototype = settings_.freeze_object_prototype,
                                  .extension_scripts = std::move(extension_scripts)});
  // The scripts are compiled in: one that does not render is a build defect.
  if (!scripts) fatal("page scripts: " + scripts.error().message);
  return std::move(*scripts);
}

RequestSource BridgeHost::source(const AppHandle& app, std::string_view label) {
  return {app, page_host_, label, label};
}

BridgeHost& bridge_host(AppHandle& app) {
  if (auto* host = app.state<BridgeHost>()) return *host;
  auto& host = app.manage(std::make_shared<BridgeHost>(app));
  app.internals().emit_to_pages = [weak = host.weak_from_this()](std::string_view label, std::string_view event,
                                                                  const nlohmann::json& payload) {
    if (auto alive = weak.lock()) alive->events().emit_to(label, event, payload);
  };
  return host;
}

}  // namespace kestrova::shell
