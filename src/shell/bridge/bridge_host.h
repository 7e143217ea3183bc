// What the page bridge keeps per application: the request handler with its
// command families, the event hub, and the page host the commands act on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app_settings.h"
#include "shell/bridge/command.h"
#include "shell/bridge/commands/event_hub.h"
#include "shell/bridge/invoke_key.h"
#include "shell/bridge/page_host.h"
#include "shell/bridge/page_request.h"

namespace kestrova::shell {

// What an application makes its bridge of.
struct BridgeParts {
  InvokeKey key;
  std::unique_ptr<PageHost> page_host;
  // The commands of each extension, under the extension's name; an
  // extension cannot take over a family of the shell.
  CommandFamilies extension_commands;
  // The extensions' page scripts, in their order.
  std::vector<std::string> extension_scripts;
  // The application's own commands, behind keys without the "plugin:" prefix.
  CommandTable app_commands;
};

// Made and used on the main thread.
class BridgeHost : public std::enable_shared_from_this<BridgeHost> {
 public:
  BridgeHost(const settings::AppSettings& settings, BridgeParts parts);

  const settings::AppSettings& settings() const { return settings_; }
  PageHost& page_host() { return *page_host_; }
  EventHub& events() { return events_; }
  const PageRequestHandler& handler() const { return handler_; }

  // The scripts every main-frame page of the web view `label` gets at
  // document start, in their order.
  std::vector<std::string> page_scripts(std::string_view label) const;

  // Where a request from the web view `label`, in the window of that label,
  // comes from.
  RequestSource source(std::string_view label);

 private:
  const settings::AppSettings& settings_;
  std::unique_ptr<PageHost> page_host_;
  std::vector<std::string> extension_scripts_;
  EventHub events_;
  PageRequestHandler handler_;
};

}  // namespace kestrova::shell
