#include "shell/gtk/page_bridge.h"

#include <memory>

#include "assets/local_content.h"
#include "shell/app_state.h"
#include "shell/gtk/bridge_host.h"

namespace kestrova::shell {
namespace {

// The application's bridge host, made with its schemes on first use.
BridgeHost& bridge_host(AppHandle& app) {
  if (auto* host = app.state<BridgeHost>()) return *host;
  auto& host = app.manage(std::make_shared<BridgeHost>(app.settings()));
  register_schemes(app.internals().backend->web_context, host);
  return host;
}

// A web view may outlive the application state that made it.
void on_web_view_gone(gpointer data, GObject* web_view) {
  auto* host = static_cast<std::weak_ptr<BridgeHost>*>(data);
  if (auto alive = host->lock()) alive->unbind(reinterpret_cast<WebKitWebView*>(web_view));
  delete host;
}

}  // namespace

const WebViewBinding* BridgeHost::binding(WebKitWebView* web_view) const {
  const auto found = bindings_.find(web_view);
  return found == bindings_.end() ? nullptr : &found->second;
}

void BridgeHost::bind(WebKitWebView* web_view, WebViewBinding binding) {
  bindings_[web_view] = std::move(binding);
}

void BridgeHost::unbind(WebKitWebView* web_view) { bindings_.erase(web_view); }

WebKitUserContentManager* page_content_manager(AppHandle& app, const WindowEntry&) {
  bridge_host(app);
  return webkit_user_content_manager_new();
}

void install_page_bridge(AppHandle& app, const WindowEntry& entry, WebKitWebView* web_view) {
  auto& host = bridge_host(app);
  host.bind(web_view, {.label = entry.label, .window_origin = assets::window_origin(entry.start_url)});
  g_object_weak_ref(G_OBJECT(web_view), on_web_view_gone, new std::weak_ptr(host.weak_from_this()));
  // The web view holds its own reference now.
  g_object_unref(webkit_web_view_get_user_content_manager(web_view));
}

}  // namespace kestrova::shell
