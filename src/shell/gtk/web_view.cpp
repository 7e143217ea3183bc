#include "shell/gtk/web_view.h"

#include "shell/app_state.h"
#include "shell/gtk/page_bridge.h"

namespace kestrova::shell {
namespace {

struct WebViewData {
  AppHandle app;
  WindowEntry* entry;
};

void free_web_view_data(gpointer data, GClosure*) { delete static_cast<WebViewData*>(data); }

// Every navigation the engine submits goes to the window's handler; a URL
// the parser rejects loads without a decision.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* d = static_cast<WebViewData*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto url = core::parse_url(uri ? uri : "");
  if (!url || !d->entry->on_navigation || d->entry->on_navigation(*url)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

}  // namespace

WebKitWebView* create_web_view(AppHandle& app, WindowEntry& entry) {
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                app.internals().backend->web_context, "user-content-manager",
                                                page_content_manager(app, entry), nullptr));
  install_page_bridge(app, entry, web_view);
  g_signal_connect_data(web_view, "decide-policy", G_CALLBACK(on_decide_policy),
                        new WebViewData{app, &entry}, free_web_view_data, GConnectFlags{});
  return web_view;
}

}  // namespace kestrova::shell
