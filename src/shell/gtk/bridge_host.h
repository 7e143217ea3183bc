// What the page bridge keeps per application: the web views it serves and
// what each is bound to, the request handler and the event hub.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shell/commands/event_hub.h"
#include "shell/gtk/backend.h"
#include "shell/gtk/gtk_page_host.h"
#include "shell/page_request.h"

namespace kestrova::shell {

struct WebViewBinding {
  std::string label;
  // window_origin of the URL the web view was created with; later
  // navigation does not change it.
  std::string window_origin;
  // The page the web view last committed to.
  std::string committed_url;
};

// Made and used on the main thread.
class BridgeHost : public std::enable_shared_from_this<BridgeHost> {
 public:
  explicit BridgeHost(AppHandle& app);

  const settings::AppSettings& settings() const { return settings_; }
  std::optional<AppHandle> app() const { return app_.lock(); }
  PageHost& page_host() { return page_host_; }
  EventHub& events() { return events_; }
  const PageRequestHandler& handler() const { return handler_; }

  // The binding of `web_view`, or nullptr for a web view without the bridge
  // or one that is gone.
  WebViewBinding* binding(WebKitWebView* web_view);
  void bind(WebKitWebView* web_view, WebViewBinding binding);
  void unbind(WebKitWebView* web_view);

  // Where a request from the bound web view comes from.
  RequestSource source(const AppHandle& app, const WebViewBinding& binding);

 private:
  const settings::AppSettings& settings_;
  WeakAppHandle app_;
  GtkPageHost page_host_;
  EventHub events_;
  PageRequestHandler handler_;
  std::map<WebKitWebView*, WebViewBinding> bindings_;
};

// Registers the application's schemes on `context`, served for the web
// views bound in `host`. Once per context, before its first web process.
void register_schemes(WebKitWebContext* context, BridgeHost& host);

}  // namespace kestrova::shell
