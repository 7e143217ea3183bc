/*
 * Connects web views to the application's command handler. page_content_manager prepares the
 * scripts a page starts with, and install_page_bridge then binds the finished web view to its
 * label and origin and connects the signals. A message from a page arrives in on_script_message,
 * which finds the binding, works out the sender's URL and passes both to the handler; answers come
 * back as scripts evaluated on the main thread. One BridgeHost per application holds the bindings,
 * and the signal handlers refer to it weakly.
 */
#include "shell/gtk/page_bridge.h"

#include <memory>

#include "assets/local_content.h"
#include "shell/app_state.h"
#include "shell/bridge_names.h"
#include "shell/commands/families.h"
#include "shell/gtk/bridge_host.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/weak_object.h"
#include "shell/page_scripts.h"
#include "shell/script_message.h"
#include "shell/startup.h"

namespace kestrova::shell {
namespace {

// The shell's families, and each extension's commands under its name. An
// extension cannot take over a family of the shell.
CommandFamilies command_families(const AppHandle& app, EventHub& events) {
  // The shell's families must go in first: emplace leaves a name that is already there alone. For
  // the same reason the first of two extensions with one name stays.
  auto families = shell_command_families(events);
  for (const auto& extension : app.extensions()) families.emplace(extension.name, extension.commands);
  return families;
}

// The application's bridge host, made with its schemes on first use.
BridgeHost& bridge_host(AppHandle& app) {
  if (auto* host = app.state<BridgeHost>()) return *host;
  auto& host = app.manage(std::make_shared<BridgeHost>(app));
  register_schemes(app.internals().backend->web_context, host);
  // Held weakly because the application stores both this callback and the host. Once the host is
  // gone, events are dropped silently.
  app.internals().emit_to_pages = [weak = host.weak_from_this()](std::string_view label, std::string_view event,
                                                                  const nlohmann::json& payload) {
    if (auto alive = weak.lock()) alive->events().emit_to(label, event, payload);
  };
  return host;
}

// Signal data of a bridged web view; the web view may outlive the app state.
struct ViewData {
  std::weak_ptr<BridgeHost> host;
  // Borrowed, not referenced. on_script_message touches it only after finding a binding, and
  // on_web_view_gone removes that binding when the web view goes.
  WebKitWebView* web_view;
};

void free_view_data(gpointer data, GClosure*) { delete static_cast<ViewData*>(data); }

// Runs while the web view is being disposed of, so the pointer serves only as a map key. Removing
// the entry also keeps a later web view at the same address from inheriting the old label.
void on_web_view_gone(gpointer data, GObject* web_view) {
  auto* host = static_cast<std::weak_ptr<BridgeHost>*>(data);
  if (auto alive = host->lock()) alive->unbind(reinterpret_cast<WebKitWebView*>(web_view));
  delete host;
}

// A new page has none of the old page's listeners or pending answers.
void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  // Until the commit the old page is still the one shown, and its listeners and URL must stay in
  // force.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const auto host = static_cast<ViewData*>(data)->host.lock();
  auto* binding = host ? host->binding(web_view) : nullptr;
  if (!binding) return;
  const gchar* uri = webkit_web_view_get_uri(web_view);
  binding->committed_url = uri ? uri : "";
  host->events().forget_page(binding->label);
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* view = static_cast<ViewData*>(data);
  const auto host = view->host.lock();
  auto* binding = host ? host->binding(view->web_view) : nullptr;
  const auto app = host ? host->app() : std::nullopt;
  // With the host, the binding or the application gone, the message is dropped without an answer.
  if (!binding || !app) return;

  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Stays empty for a message that is not a string; receive_script_message is called all the same.
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  const gchar* active = webkit_web_view_get_uri(view->web_view);
  // Both URLs are passed because the active one can already name a page that is still loading. If
  // page A is shown while B loads, a message from A finds A committed and B active.
  const auto url = script_message_url(binding->committed_url, active ? active : "");
  // Answers go to the page the web view shows when they are ready, if the
  // web view is still there.
  auto target = std::make_shared<WeakObject<WebKitWebView>>(view->web_view);
  // The weak reference is shared because WeakObject cannot be copied, while the std::function that
  // on_main_thread takes needs a copyable callable. get() then holds a strong reference for the
  // length of the evaluation.
  auto run_script = [target](std::string script) {
    on_main_thread([target, script = std::move(script)] {
      if (auto web_view = target->get()) {
        webkit_web_view_evaluate_javascript(web_view.get(), script.data(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  };
  receive_script_message(text, url, host->source(*app, *binding), host->handler(), std::move(run_script));
}

std::vector<std::string_view> extension_scripts(const AppHandle& app) {
  std::vector<std::string_view> scripts;
  for (const auto& extension : app.extensions()) scripts.push_back(extension.page_script);
  return scripts;
}

}  // namespace

// Members are initialized in the order the class declares them, so page_host_ must be declared
// before events_, and events_ before handler_, which use them here. The invoke key is
// dereferenced, so it must be set before the bridge is first used.
BridgeHost::BridgeHost(AppHandle& app)
    : settings_(app.settings()),
      app_(app),
      page_host_(app),
      events_(page_host_),
      handler_(*app.internals().invoke_key, app.settings().permission_set, command_families(app, events_),
               app.internals().app_commands) {}

// The pointer leads into bindings_ and is valid until the web view is unbound.
WebViewBinding* BridgeHost::binding(WebKitWebView* web_view) {
  const auto found = bindings_.find(web_view);
  return found == bindings_.end() ? nullptr : &found->second;
}

void BridgeHost::bind(WebKitWebView* web_view, WebViewBinding binding) {
  // Binding the same web view again replaces the whole entry, including its committed URL.
  bindings_[web_view] = std::move(binding);
}

void BridgeHost::unbind(WebKitWebView* web_view) { bindings_.erase(web_view); }

RequestSource BridgeHost::source(const AppHandle& app, const WebViewBinding& binding) {
  // The window and its web view share one label, so it is given twice.
  return {app, page_host_, binding.label, binding.label};
}

WebKitUserContentManager* page_content_manager(AppHandle& app, const WindowEntry& entry) {
  auto& host = bridge_host(app);
  const auto scripts = page_script_set({.key = host.handler().key(),
                                        .window_label = entry.label,
                                        .webview_label = entry.label,
                                        .freeze_object_prototype = host.settings().freeze_object_prototype,
                                        .extension_scripts = extension_scripts(app)});
  // The scripts are compiled in: one that does not render is a build defect.
  if (!scripts) fatal("page scripts: " + scripts.error().message);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const auto& text : *scripts) {
    // Scripts go into the top frame only, so embedded frames do not get them or the key they are
    // rendered with. Document start puts them ahead of the page's own scripts.
    WebKitUserScript* script =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference to the script.
    webkit_user_script_unref(script);
  }
  return manager;
}

// Call once per web view: the end of this function gives up the single reference that
// page_content_manager returned.
void install_page_bridge(AppHandle& app, const WindowEntry& entry, WebKitWebView* web_view) {
  auto& host = bridge_host(app);
  // Bound before any signal is connected, so the handlers find the entry from the first event on.
  host.bind(web_view, {.label = entry.label, .window_origin = assets::window_origin(entry.start_url)});
  // The heap-allocated weak pointer is freed by on_web_view_gone.
  g_object_weak_ref(G_OBJECT(web_view), on_web_view_gone, new std::weak_ptr(host.weak_from_this()));
  g_signal_connect_data(web_view, "load-changed", G_CALLBACK(on_load_changed),
                        new ViewData{host.weak_from_this(), web_view}, free_view_data, GConnectFlags{});

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(web_view);
  const std::string signal = "script-message-received::" + std::string(MessageHandlerName);
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_script_message),
                        new ViewData{host.weak_from_this(), web_view}, free_view_data, GConnectFlags{});
  // Registered after the signal is connected, so no message can arrive unheard. The name must
  // equal the detail after "::" in the signal.
  webkit_user_content_manager_register_script_message_handler(manager, std::string(MessageHandlerName).c_str());
  // The web view holds its own reference now.
  g_object_unref(manager);
}

}  // namespace kestrova::shell
