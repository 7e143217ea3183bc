// What the page bridge keeps per application: the web views it serves and
// what each is bound to. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shell/gtk/backend.h"

namespace kestrova::shell {

struct WebViewBinding {
  std::string label;
  // window_origin of the URL the web view was created with; later
  // navigation does not change it.
  std::string window_origin;
};

class BridgeHost : public std::enable_shared_from_this<BridgeHost> {
 public:
  explicit BridgeHost(const settings::AppSettings& settings) : settings_(settings) {}

  const settings::AppSettings& settings() const { return settings_; }

  // The binding of `web_view`, or nullptr for a web view without the bridge
  // or one that is gone.
  const WebViewBinding* binding(WebKitWebView* web_view) const;
  void bind(WebKitWebView* web_view, WebViewBinding binding);
  void unbind(WebKitWebView* web_view);

 private:
  const settings::AppSettings& settings_;
  std::map<WebKitWebView*, WebViewBinding> bindings_;
};

// Registers the application's schemes on `context`, served for the web
// views bound in `host`. Once per context, before its first web process.
void register_schemes(WebKitWebContext* context, BridgeHost& host);

}  // namespace kestrova::shell
