// What the page bridge keeps per application: the request handler with its
// command families, the event hub, and the page host the commands act on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/bridge/app_page_host.h"
#include "shell/bridge/commands/event_hub.h"
#include "shell/bridge/page_request.h"

namespace kestrova::shell {

// Made and used on the main thread.
class BridgeHost : public std::enable_shared_from_this<BridgeHost> {
 public:
  explicit BridgeHost(const AppHandle& app);

  const settings::AppSettings& settings() const { return settings_; }
  PageHost& page_host() { return page_host_; }
  EventHub& events() { return events_; }
  const PageRequestHandler& handler() const { return handler_; }

  // The scripts every main-frame page of the web view `label` gets at
  // document start, in their order.
  std::vector<std::string> page_scripts(const AppHandle& app, std::string_view label) const;

  // Where a request from the web view `label`, in the window of that label,
  // comes from.
  RequestSource source(const AppHandle& app, std::string_view label);

 private:
  const settings::AppSettings& settings_;
  AppPageHost page_host_;
  EventHub events_;
  PageRequestHandler handler_;
};

// The application's bridge host, made on first use; from then on the events
// emitted to pages (AppState::emit_to_pages) go to its event hub.
BridgeHost& bridge_host(AppHandle& app);

}  // namespace kestrova::shell
