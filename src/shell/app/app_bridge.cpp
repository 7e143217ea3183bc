/*
 * Makes the bridge host at the first call, keeps it among the managed values and returns that one
 * afterwards. Extensions and application commands must be in the state before then, since they are
 * gathered only once.
 */
#include "shell/app/app_bridge.h"

#include "shell/app/app_page_host.h"
#include "shell/app/app_state.h"

namespace kestrova::shell {
namespace {

BridgeParts bridge_parts(const AppHandle& app) {
  BridgeParts parts{.key = *app.internals().invoke_key,
                    .page_host = std::make_unique<AppPageHost>(app),
                    .app_commands = app.internals().app_commands};
  for (const auto& extension : app.extensions()) {
    parts.extension_commands.emplace(extension.name, extension.commands);
    parts.extension_scripts.push_back(extension.page_script);
  }
  return parts;
}

}  // namespace

BridgeHost& bridge_host(AppHandle& app) {
  if (auto* host = app.state<BridgeHost>()) return *host;
  auto& host = app.manage(std::make_shared<BridgeHost>(app.settings(), bridge_parts(app)));
  // The callback does not own the host; once the host is gone, events are dropped without a
  // report.
  app.internals().emit_to_pages = [weak = host.weak_from_this()](std::string_view label, std::string_view event,
                                                                  const nlohmann::json& payload) {
    if (auto alive = weak.lock()) alive->events().emit_to(label, event, payload);
  };
  return host;
}

}  // namespace kestrova::shell
