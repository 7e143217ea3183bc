#include "shell/gtk/web_view.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/bridge/bridge_names.h"
#include "shell/bridge/script_message.h"
#include "shell/gtk/script_dialog.h"
#include "shell/web_view/context_menu.h"
#include "shell/web_view/web_content.h"

// The handler for "create" opens no window (window.open returns null).
// "close" is heard only as the answer to try_close, so a page's window.close
// does nothing. The user agent is the engine's own, and so is the context
// menu, less what cannot work here.

namespace kestrova::shell {
namespace {

// Names the object data slot holding a heap-allocated shared_ptr<WebView>. create_web_view fills
// it; shell_of and shell_web_view read it with the same cast, so a change of the stored type must
// reach all three.
constexpr const char* ShellWebViewKey = "kestrova-web-view";

// One star reaches the stored shared_ptr, the other the WebView. There is no null check, so this
// is for web views made by create_web_view; shell_web_view answers for others.
WebView& shell_of(gpointer web_view) {
  return **static_cast<std::shared_ptr<WebView>*>(g_object_get_data(G_OBJECT(web_view), ShellWebViewKey));
}

// What the shell does to the web view.
class WebViewPeer final : public NativeWebView {
 public:
  explicit WebViewPeer(WebKitWebView* web_view) : web_view_(web_view) {}

  Status load(const core::Url& url) override {
    webkit_web_view_load_uri(web_view_, url.href().c_str());
    return Ok{};
  }

  Status load_html(const std::string& html, const core::Url& address) override {
    const std::string uri = address.href();
    webkit_web_view_load_alternate_html(web_view_, html.c_str(), uri.c_str(), uri.c_str());
    return Ok{};
  }

  // The explicit length lets a script contain a NUL character without being cut there. With no
  // callback given, the script's result and any exception it throws are dropped.
  void run_script(std::string script) override {
    webkit_web_view_evaluate_javascript(web_view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  void run_editing_command(EditingCommand command) override {
    webkit_web_view_execute_editing_command(web_view_, editing_command_name(command));
  }

  bool try_close() override {
    webkit_web_view_try_close(web_view_);
    return true;
  }

  // Returns before the dialog opens. The two references keep the web view and its window valid
  // until the idle callback runs, even if the window is closed in between; run_print_dialog
  // releases them.
  void print(PrintDone done) override {
    auto* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(web_view_)));
    g_object_ref(web_view_);
    g_object_ref(window);
    g_idle_add(run_print_dialog, new PrintJob{web_view_, window, std::move(done)});
  }

 private:
  // Both pointers carry a reference taken in print(), which the struct does not release by itself.
  struct PrintJob {
    WebKitWebView* web_view;
    GtkWindow* window;
    PrintDone done;
  };

  static const char* editing_command_name(EditingCommand command) {
    switch (command) {
      case EditingCommand::undo: return WEBKIT_EDITING_COMMAND_UNDO;
      case EditingCommand::redo: return WEBKIT_EDITING_COMMAND_REDO;
      case EditingCommand::cut: return WEBKIT_EDITING_COMMAND_CUT;
      case EditingCommand::copy: return WEBKIT_EDITING_COMMAND_COPY;
      case EditingCommand::paste: return WEBKIT_EDITING_COMMAND_PASTE;
      case EditingCommand::select_all: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    }
    // Reached for a value that no case names, so that the function returns a valid command name
    // whatever it is given.
    return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  }

  // The dialog runs its own loop; from an idle callback it does not run
  // inside the engine's handling of the request.
  static gboolean run_print_dialog(gpointer data) {
    std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
    WebKitPrintOperation* operation = webkit_print_operation_new(job->web_view);
    // Returns once the user has closed the dialog. Its response is not kept, so `done` gets Ok
    // after a cancelled dialog as well as after a print.
    webkit_print_operation_run_dialog(operation, job->window);
    g_object_unref(operation);
    g_object_unref(job->web_view);
    g_object_unref(job->window);
    // The references are gone by now, so the callback cannot count on the web view or window still
    // existing.
    job->done(Ok{});
    // Removing the source is essential: `job` is freed on return, and a second run would use the
    // freed pointer.
    return G_SOURCE_REMOVE;
  }

  // Borrowed. The web view keeps the shell's object, which is handed this peer, so a reference
  // held here would close a cycle and keep the widget from being freed.
  WebKitWebView* web_view_;
};

void apply_settings(WebKitWebView* web_view, const WebViewSettings& wanted) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  webkit_settings_set_enable_javascript(settings, wanted.javascript);
  webkit_settings_set_media_playback_requires_user_gesture(settings, wanted.media_needs_user_gesture);
  webkit_settings_set_enable_fullscreen(settings, wanted.element_full_screen);
  webkit_settings_set_enable_tabs_to_links(settings, wanted.tab_focuses_links);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, wanted.back_forward_gestures);
  webkit_settings_set_enable_developer_extras(settings, wanted.developer_extras);
  webkit_settings_set_enable_media_stream(settings, wanted.media_capture);
  webkit_settings_set_enable_webrtc(settings, wanted.peer_connections);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, !wanted.pop_ups_need_user_gesture);
}

// The script world the frame probe runs in, out of the page's reach.
constexpr const char* FrameProbeWorld = "kestrova-frames";

// The page scripts, at document start in the main frame only; and an empty
// script in the frame probe's world, which keeps that world for the web
// view's life. WebKitGTK 2.52 makes a world that nothing else of the web
// view names anew for each script run in it, with a new window object for
// every frame the script looks into (some 190 KB each, kept): a page of a
// thousand frames grew its web process by gigabytes.
WebKitUserContentManager* content_manager(const WebView& web_view) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const auto& text : web_view.page_scripts()) {
    WebKitUserScript* script =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  WebKitUserScript* holder = webkit_user_script_new_for_world(
      "", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, FrameProbeWorld, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(manager, holder);
  webkit_user_script_unref(holder);
  return manager;
}

// The result points into a string the web view owns and may replace on the next navigation, so use
// it at once or copy it. Before a first load the engine returns null, which becomes empty text.
std::string_view uri_of(WebKitWebView* web_view) {
  const gchar* uri = webkit_web_view_get_uri(web_view);
  return uri ? uri : "";
}

// A script value as UTF-8 text, as JavaScript's String() gives it.
std::string text_of(JSCValue* value) {
  gchar* chars = jsc_value_to_string(value);
  std::string text = chars;
  g_free(chars);
  return text;
}

// Navigations ---------------------------------------------------------------

NavigationInitiator initiator_of(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return NavigationInitiator::page;
  return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
             ? NavigationInitiator::user_link
             : NavigationInitiator::user;
}

std::string address_of(WebKitURIRequest* request) {
  const gchar* uri = webkit_uri_request_get_uri(request);
  return uri ? uri : "";
}

// The window's main frame loads `address` with the request's own method and
// body: a form sent to the portal's http address, or to a new window, goes
// as it was sent.
void load_instead(WebKitWebView* web_view, WebKitURIRequest* request, const core::Url& address) {
  webkit_uri_request_set_uri(request, address.href().c_str());
  webkit_web_view_load_request(web_view, request);
}

WebKitURIRequest* request_of(WebKitPolicyDecision* decision) {
  return webkit_navigation_action_get_request(
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
}

void apply(WebKitWebView* web_view, WebKitPolicyDecision* decision, const NavigationAnswer& answer) {
  switch (answer.act) {
    case NavigationAnswer::Act::load: return webkit_policy_decision_use(decision);
    case NavigationAnswer::Act::load_in_window:
      webkit_policy_decision_ignore(decision);
      return load_instead(web_view, request_of(decision), *answer.instead);
    case NavigationAnswer::Act::refuse:
    case NavigationAnswer::Act::ask_frame: return webkit_policy_decision_ignore(decision);
  }
}

// A navigation whose frame the shell must know, waiting for the probe.
struct FrameQuestion {
  WebKitPolicyDecision* decision;  // a reference of its own
  std::string address;
  NavigationInitiator initiator;
};

// A web view's navigations waiting to learn their frames. One probe runs at
// a time, and the navigations that come meanwhile go together in the next:
// the engine runs scripts and hands the page its input in the order they
// are sent, so a probe for each of a page's thousand frames would hold the
// user's keys behind a thousand walks of the page.
struct FrameProbes {
  bool probing = false;
  std::vector<FrameQuestion> waiting;
};

constexpr const char* FrameProbesKey = "kestrova-frame-probes";

FrameProbes& frame_probes(WebKitWebView* web_view) {
  if (auto* probes = static_cast<FrameProbes*>(g_object_get_data(G_OBJECT(web_view), FrameProbesKey))) return *probes;
  auto* probes = new FrameProbes;
  // A running probe holds the web view, so none waits when it goes; the
  // engine's loads are refused if one did.
  g_object_set_data_full(G_OBJECT(web_view), FrameProbesKey, probes, [](gpointer data) {
    const std::unique_ptr<FrameProbes> ended(static_cast<FrameProbes*>(data));
    for (const auto& question : ended->waiting) {
      webkit_policy_decision_ignore(question.decision);
      g_object_unref(question.decision);
    }
  });
  return *probes;
}

void probe_frames(WebKitWebView* web_view);

void on_frames_probed(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::vector<FrameQuestion>> asked(static_cast<std::vector<FrameQuestion>*>(data));
  auto* web_view = WEBKIT_WEB_VIEW(source);
  std::optional<std::string> answer;
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(web_view, result, &error)) {
    if (jsc_value_is_string(value)) answer = text_of(value);
    g_object_unref(value);
  } else {
    g_error_free(error);
  }
  const auto frames = probed_frames(answer, asked->size());
  for (std::size_t i = 0; i < asked->size(); ++i) {
    const FrameQuestion& question = (*asked)[i];
    apply(web_view, question.decision,
          frames[i] ? shell_of(web_view).navigation(question.address, *frames[i], question.initiator)
                    : NavigationAnswer{});
    g_object_unref(question.decision);
  }
  // Those that came while this probe ran, and while its answers were
  // applied, go in the next.
  frame_probes(web_view).probing = false;
  probe_frames(web_view);
}

// Sends the probe for every navigation waiting, unless one is running.
void probe_frames(WebKitWebView* web_view) {
  FrameProbes& probes = frame_probes(web_view);
  if (probes.probing || probes.waiting.empty()) return;
  auto* asked = new std::vector<FrameQuestion>(std::move(probes.waiting));
  probes.waiting.clear();
  std::vector<std::string> addresses;
  addresses.reserve(asked->size());
  for (const auto& question : *asked) addresses.push_back(question.address);
  const std::string script = frame_owner_script(addresses);
  probes.probing = true;
  webkit_web_view_evaluate_javascript(web_view, script.c_str(), static_cast<gssize>(script.size()), FrameProbeWorld,
                                      nullptr, nullptr, on_frames_probed, asked);
}

gboolean on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    const bool can_show =
        webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    // The engine's own answer fails the load: a download, which the web
    // context cancels before it is given a file.
    if (response_answer(can_show) == ResponseAnswer::fail_load) return FALSE;
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string address = address_of(webkit_navigation_action_get_request(action));
  // WebKitGTK does not say which frame a navigation is for.
  const NavigationTarget target =
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
          ? NavigationTarget::new_window
          : frame_of_navigation(address, webkit_web_view_is_loading(web_view) != FALSE, uri_of(web_view));
  const NavigationInitiator initiator = initiator_of(action);
  const NavigationAnswer answer = shell_of(web_view).navigation(address, target, initiator);
  if (answer.act != NavigationAnswer::Act::ask_frame) {
    apply(web_view, decision, answer);
    return TRUE;
  }
  // The decision waits for the page to tell whether a frame of its own is
  // loading the address; the engine holds that frame's load meanwhile.
  frame_probes(web_view).waiting.push_back({WEBKIT_POLICY_DECISION(g_object_ref(decision)), address, initiator});
  probe_frames(web_view);
  return TRUE;
}

// window.open: no window is ever opened, and the page gets null; the
// address goes where the same address clicked in the page would. The
// engine asks only after a user gesture (pop_ups_need_user_gesture).
GtkWidget* on_create(WebKitWebView* web_view, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const NavigationAnswer answer =
      shell_of(web_view).navigation(address_of(request), NavigationTarget::new_window, initiator_of(action));
  if (answer.act == NavigationAnswer::Act::load_in_window) load_instead(web_view, request, *answer.instead);
  return nullptr;
}

// The started and redirected events are passed over. By the commit, redirects have been followed,
// so the address reported is that of the page actually arriving.
void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) shell_of(web_view).page_committed(uri_of(web_view));
  if (event == WEBKIT_LOAD_FINISHED) shell_of(web_view).page_finished(uri_of(web_view));
}

// WebKitGTK hands on the network library's errors in their own domains.
LoadFailure load_failure(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::refused;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: return LoadFailure::unreachable;
      case G_IO_ERROR_HOST_NOT_FOUND: return LoadFailure::name_not_resolved;
      case G_IO_ERROR_TIMED_OUT: return LoadFailure::timed_out;
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
      case G_IO_ERROR_PARTIAL_INPUT: return LoadFailure::connection_lost;
      // The network library's own cancel, not the user's or the rule's
      // (WEBKIT_NETWORK_ERROR_CANCELLED): WebKitGTK 2.50 reports some
      // refused certificates so, without "load-failed-with-tls-errors". The
      // retry then meets the certificate again, and its own notice.
      case G_IO_ERROR_CANCELLED: return LoadFailure::connection_lost;
      default: return LoadFailure::other;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) {
    return error->code == G_RESOLVER_ERROR_INTERNAL ? LoadFailure::other : LoadFailure::name_not_resolved;
  }
  if (error->domain == G_TLS_ERROR) {
    switch (error->code) {
      case G_TLS_ERROR_MISC:
      case G_TLS_ERROR_NOT_TLS:
      case G_TLS_ERROR_HANDSHAKE:
      case G_TLS_ERROR_EOF:
      case G_TLS_ERROR_INAPPROPRIATE_FALLBACK: return LoadFailure::tls_handshake;
      case G_TLS_ERROR_BAD_CERTIFICATE: return LoadFailure::certificate;
      default: return LoadFailure::other;
    }
  }
  return LoadFailure::other;
}

// Main frame only; TRUE when the shell's notice stands in for the engine's page.
gboolean on_load_failed(WebKitWebView* web_view, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
  return shell_of(web_view).page_failed(load_failure(error), failing_uri ? failing_uri : "", error->message) ? TRUE
                                                                                                            : FALSE;
}

// What the engine found wrong with a certificate, for the line on standard error.
std::string certificate_faults(GTlsCertificateFlags errors) {
  static constexpr std::pair<GTlsCertificateFlags, std::string_view> Faults[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "its issuer is not trusted"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "it is not the host's"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
      {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
      {G_TLS_CERTIFICATE_REVOKED, "it was revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "its algorithm is insecure"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
  };
  std::string faults;
  for (const auto& [flag, fault] : Faults) {
    if ((errors & flag) == 0) continue;
    if (!faults.empty()) faults += ", ";
    faults += fault;
  }
  return faults;
}

// The engine never bypasses the certificate (its policy fails the load);
// FALSE leaves it to "load-failed".
gboolean on_load_failed_with_tls_errors(WebKitWebView* web_view, gchar* failing_uri, GTlsCertificate*,
                                        GTlsCertificateFlags errors, gpointer) {
  return shell_of(web_view).page_failed(LoadFailure::certificate, failing_uri ? failing_uri : "",
                                        certificate_faults(errors))
             ? TRUE
             : FALSE;
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer web_view) {
  shell_of(web_view).network_changed(available != FALSE);
}

ProcessEnd process_end(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return ProcessEnd::crashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return ProcessEnd::memory_limit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return ProcessEnd::ended_by_host;
  }
  // Covers a reason that a newer WebKitGTK may add and the switch does not name.
  return ProcessEnd::unexplained;
}

void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason, gpointer) {
  shell_of(web_view).content_process_ended(process_end(reason));
}

// A posted value, converted only when the shell asks for its text.
class EngineMessage final : public PostedMessage {
 public:
  explicit EngineMessage(JSCValue* value) : value_(value) {}

  std::optional<std::size_t> length() const override {
    if (!jsc_value_is_string(value_)) return std::nullopt;
    // The engine's string keeps its length: reading it converts nothing.
    JSCValue* length = jsc_value_object_get_property(value_, "length");
    const double units = jsc_value_to_double(length);
    g_object_unref(length);
    return static_cast<std::size_t>(units);
  }

  std::string text() const override { return text_of(value_); }

 private:
  JSCValue* value_;
};

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer web_view) {
  shell_of(web_view).script_message(EngineMessage(webkit_javascript_result_get_js_value(result)),
                                    uri_of(WEBKIT_WEB_VIEW(web_view)));
}

// The file chooser --------------------------------------------------------

void on_file_chooser_response(GtkNativeDialog* chooser, gint response, gpointer data) {
  // Takes over two references: the one on the request added when this handler was connected, and
  // the chooser's creation reference. Both branches answer the request before it is released; a
  // response other than accept, such as closing the dialog, counts as cancel.
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    std::vector<const gchar*> files;
    for (GSList* item = chosen; item; item = item->next) files.push_back(static_cast<const gchar*>(item->data));
    // The engine reads the array up to a null entry. The names still belong to `chosen`, so the
    // list is freed after the call.
    files.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, files.data());
    g_slist_free_full(chosen, g_free);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  g_object_unref(request);
  g_object_unref(chooser);
}

// WebKitGTK asks on the main thread only. It does not tell whether the input
// is a directory-upload input, so the chooser offers files.
gboolean on_run_file_chooser(WebKitWebView* web_view, WebKitFileChooserRequest* request, gpointer) {
  const FileChooserOptions options =
      file_chooser_options(webkit_file_chooser_request_get_select_multiple(request), false);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(web_view))),
      options.folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
  // The user answers after this function has returned, so the added reference keeps the request
  // alive until then. The TRUE below tells the engine that an answer will come.
  g_signal_connect(chooser, "response", G_CALLBACK(on_file_chooser_response), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

// Permissions and closing -------------------------------------------------

PermissionKind permission_kind(WebKitPermissionRequest* request) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::other;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  // Asked first, so a display request is screen capture whatever the audio and video questions
  // would answer. Likewise the combined case below precedes the single ones, or a request for both
  // devices would be reported as the camera alone.
  if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::screen_capture;
  const bool audio = webkit_user_media_permission_is_for_audio_device(media);
  const bool video = webkit_user_media_permission_is_for_video_device(media);
  if (audio && video) return PermissionKind::camera_and_microphone;
  if (video) return PermissionKind::camera;
  if (audio) return PermissionKind::microphone;
  return PermissionKind::other;
}

// FALSE hands the request to the engine, whose default is to deny it. An answer other than
// engine_default grants it.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (permission_answer(permission_kind(request)) == PermissionAnswer::engine_default) return FALSE;
  webkit_permission_request_allow(request);
  return TRUE;
}

// The engine says so inside its own work, which must not see the web view
// go: the shell hears it from the loop.
void on_close(WebKitWebView* web_view, gpointer) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        if (const auto shell = static_cast<std::weak_ptr<WebView>*>(data)->lock()) shell->page_agreed_to_close();
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<WebView>(shell_web_view(web_view)),
      [](gpointer data) { delete static_cast<std::weak_ptr<WebView>*>(data); });
}

// The context menu --------------------------------------------------------

ContextMenuEntry entry_of(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return std::nullopt;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return ContextMenuAction::open_link;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: return ContextMenuAction::open_link_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: return ContextMenuAction::download_linked_file;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return ContextMenuAction::copy_link;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW: return ContextMenuAction::open_image_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK: return ContextMenuAction::download_image;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return ContextMenuAction::copy_image;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return ContextMenuAction::copy_image_address;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: return ContextMenuAction::open_frame_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return ContextMenuAction::open_media_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return ContextMenuAction::download_media;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD: return ContextMenuAction::copy_media_address;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return ContextMenuAction::media_controls;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: return ContextMenuAction::go_back;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD: return ContextMenuAction::go_forward;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP: return ContextMenuAction::stop;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return ContextMenuAction::reload;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return ContextMenuAction::editing;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return ContextMenuAction::spelling;
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE: return ContextMenuAction::text_style;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return ContextMenuAction::inspect_element;
    default: return ContextMenuAction::other;
  }
}

// Takes out of `menu`, and of its submenus, what kept_context_menu_entries
// does not keep.
void keep_what_works(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> items;
  std::vector<ContextMenuEntry> entries;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(item->data));
    entries.push_back(entry_of(items.back()));
  }
  const std::vector<bool> kept = kept_context_menu_entries(entries);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!kept[i]) {
      webkit_context_menu_remove(menu, items[i]);
    } else if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(items[i])) {
      keep_what_works(submenu);
    }
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  keep_what_works(menu);
  // An empty menu is not shown at all.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// Mouse buttons -----------------------------------------------------------

Modifiers modifiers_of(guint gdk_state) {
  // As the engine reports them on its own mouse events.
  return {.ctrl = (gdk_state & GDK_CONTROL_MASK) != 0,
          .alt = (gdk_state & GDK_MOD1_MASK) != 0,
          .shift = (gdk_state & GDK_SHIFT_MASK) != 0,
          .meta = (gdk_state & GDK_META_MASK) != 0};
}

// GDK reports a double click as press, release, press, GDK_2BUTTON_PRESS, release. The repeated
// press is therefore an extra event after an ordinary press, not a replacement for it.
PointerButtonReport::Kind kind_of(GdkEventType type) {
  switch (type) {
    case GDK_BUTTON_PRESS: return PointerButtonReport::Kind::press;
    case GDK_BUTTON_RELEASE: return PointerButtonReport::Kind::release;
    default: return PointerButtonReport::Kind::repeated_press;  // GDK_2BUTTON_PRESS, GDK_3BUTTON_PRESS
  }
}

// The web view's top-left corner on the screen.
Point view_on_screen(GtkWidget* web_view) {
  // Adds the view's offset inside its toplevel to the toplevel's screen origin: a window at (100,
  // 80) with a 30 pixel menu bar above the view gives (100, 110). The toplevel must be realized,
  // since its GDK window is read.
  GtkWidget* toplevel = gtk_widget_get_toplevel(web_view);
  gint origin_x = 0, origin_y = 0, inside_x = 0, inside_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &origin_x, &origin_y);
  gtk_widget_translate_coordinates(web_view, toplevel, 0, 0, &inside_x, &inside_y);
  return {origin_x + inside_x, origin_y + inside_y};
}

// GDK numbers the middle button 2 and the right button 3, so mask 3 is secondary and mask 2
// auxiliary. The position is a callable, worked out when asked for; it captures a bare widget
// pointer and must not be called after the widget is gone. GDK gives no running click count, so
// that stays empty and the desktop's double-click time and distance go along.
PointerButtonReport report_of(GtkWidget* web_view, const GdkEventButton* event) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(web_view);
  gint double_click_time = 400;
  gint double_click_distance = 5;
  g_object_get(gtk_widget_get_settings(web_view), "gtk-double-click-time", &double_click_time,
               "gtk-double-click-distance", &double_click_distance, nullptr);
  return {.kind = kind_of(event->type),
          .button = event->button,
          .time_ms = event->time,
          .window_active = gtk_window_is_active(GTK_WINDOW(toplevel)) != FALSE,
          .screen_x = event->x_root,
          .screen_y = event->y_root,
          .view_on_screen = [web_view] { return view_on_screen(web_view); },
          .held = {.primary = (event->state & GDK_BUTTON1_MASK) != 0,
                   .secondary = (event->state & GDK_BUTTON3_MASK) != 0,
                   .auxiliary = (event->state & GDK_BUTTON2_MASK) != 0},
          .modifiers = modifiers_of(event->state),
          .click_count = std::nullopt,
          .click_rules = {static_cast<std::uint32_t>(double_click_time), static_cast<double>(double_click_distance)}};
}

// Connected before the engine's own handling, which a TRUE answer skips.
gboolean on_button(GtkWidget* web_view, GdkEventButton* event, gpointer) {
  // The parts of the answer are independent: a press may raise the window, run a script and still
  // go on to the engine.
  const auto answer = shell_of(web_view).pointer_buttons().report(report_of(web_view, event));
  // The event's own time lets the window manager see that the request follows a user action;
  // without it, focus may be refused.
  if (answer.activate_window) gtk_window_present_with_time(GTK_WINDOW(gtk_widget_get_toplevel(web_view)), event->time);
  if (answer.script) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web_view), answer.script->c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  return answer.claimed ? TRUE : FALSE;
}

// Drags -------------------------------------------------------------------

constexpr const char* DragSignals[] = {"drag-motion", "drag-leave", "drag-drop", "drag-data-received"};

GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

// The context's address serves purely as an identity, to match the signals of one drag; it is not
// turned back into a pointer here.
FileDropRelay::DragId drag_id(GdkDragContext* context) { return reinterpret_cast<FileDropRelay::DragId>(context); }

// Declared early because apply() schedules it and it calls apply() in turn.
gboolean settle_drag_leave(gpointer web_view);

void apply(GtkWidget* web_view, const FileDropActs& acts, GdkDragContext* context, guint time) {
  // Only asks for the data: the paths arrive later through "drag-data-received".
  if (acts.fetch_paths) gtk_drag_get_data(web_view, context, uri_list_target(), time);
  // TRUE reports success; FALSE tells the source not to delete its files, as suits a copy.
  if (acts.finish_drop) gtk_drag_finish(context, TRUE, FALSE, time);
  if (acts.settle_leave_later) {
    // Idle priority ranks below that of GDK events. The source owns a reference to the web view
    // and drops it when it is removed, so the widget outlives the wait.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, settle_drag_leave, g_object_ref(web_view), g_object_unref);
  }
}

// GTK reports a leave before every drop; the drop, handled in the same
// dispatch, cancels it.
gboolean settle_drag_leave(gpointer web_view) {
  // There is no drag context left to act on, so the acts returned here must not ask to fetch paths
  // or finish a drop.
  apply(GTK_WIDGET(web_view), shell_of(web_view).drops().settle_leave(), nullptr, GDK_CURRENT_TIME);
  return G_SOURCE_REMOVE;
}

// Offers a copy for whatever is dragged and returns TRUE, without which GTK would not treat the
// spot as a drop site. Whether files are on offer is left to the relay to weigh; atoms are
// interned, so comparing pointers in the target list is enough.
gboolean on_drag_motion(GtkWidget* web_view, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  const bool offers_files = g_list_find(gdk_drag_context_list_targets(context), uri_list_target()) != nullptr;
  apply(web_view, shell_of(web_view).drops().motion(drag_id(context), x, y, offers_files), context, time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* web_view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                           guint time, gpointer) {
  // Entries that are not local file URIs convert to null and are skipped, and escapes are decoded:
  // a file URI ending in a%20b.txt yields a path ending in "a b.txt". Data without a URI list
  // still reports an empty list, so the relay hears the outcome of its fetch.
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri; ++uri) {
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  apply(web_view, shell_of(web_view).drops().paths_received(drag_id(context), std::move(paths)), context, time);
}

// TRUE accepts the drop, which obliges the shell to end it with gtk_drag_finish; that happens in
// apply() when the acts say finish_drop.
gboolean on_drag_drop(GtkWidget* web_view, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  apply(web_view, shell_of(web_view).drops().drop(drag_id(context), x, y), context, time);
  return TRUE;
}

void on_drag_leave(GtkWidget* web_view, GdkDragContext* context, guint time, gpointer) {
  apply(web_view, shell_of(web_view).drops().leave(drag_id(context)), context, time);
}

// Every drag over the web view is the shell's: the engine's own drop target
// handlers, the only ones on these signals yet, are blocked for good, so
// the page never sees a drag whichever order the engine connected them in.
void claim_drags(WebKitWebView* web_view) {
  // Matching by signal id alone blocks whatever is connected at this moment, so the shell's own
  // handlers must be connected after this loop, or they would be blocked too.
  for (const char* name : DragSignals) {
    g_signal_handlers_block_matched(web_view, G_SIGNAL_MATCH_ID, g_signal_lookup(name, GTK_TYPE_WIDGET), 0, nullptr,
                                    nullptr, nullptr);
  }
  g_signal_connect(web_view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(web_view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(web_view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(web_view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
}

// Keys --------------------------------------------------------------------

// A press the page leaves unhandled the engine dispatches again, and it
// comes back here.
gboolean on_window_key_press(GtkWidget* window, GdkEventKey* event, gpointer web_view) {
  // With the focus elsewhere, FALSE leaves the key to GTK's usual handling.
  if (gtk_window_get_focus(GTK_WINDOW(window)) != GTK_WIDGET(web_view)) return FALSE;
  // These four values are all that offer() gets to tell a press coming back from the page from a
  // new one.
  const OfferedKeys::Press press{event->time, event->hardware_keycode, event->keyval, event->state};
  auto* as_event = reinterpret_cast<GdkEvent*>(event);
  switch (shell_of(web_view).offered_keys().offer(press)) {
    case OfferedKeys::Route::to_page_first:
      // TRUE means the web view has taken the press; the window's shortcuts get their turn if it
      // declines or once the press comes back.
      if (gtk_widget_event(GTK_WIDGET(web_view), as_event)) return TRUE;
      break;
    case OfferedKeys::Route::back_from_page:
      // The engine marked the web view to pass this one on; let it.
      gtk_widget_event(GTK_WIDGET(web_view), as_event);
      break;
  }
  // Does the window's share of GTK's default handling: accelerators and mnemonics first, then key
  // bindings. Returning TRUE afterwards stops the default handler, which would send the key to the
  // focused web view once more.
  if (!gtk_window_activate_key(GTK_WINDOW(window), event)) gtk_bindings_activate_event(G_OBJECT(window), event);
  return TRUE;
}

}  // namespace

// Gives null both for a null argument and for a web view without the stored data. The returned
// copy shares ownership, so it may outlive the widget.
std::shared_ptr<WebView> shell_web_view(WebKitWebView* web_view) {
  auto* data = web_view ? static_cast<std::shared_ptr<WebView>*>(g_object_get_data(G_OBJECT(web_view), ShellWebViewKey))
                        : nullptr;
  return data ? *data : nullptr;
}

WebKitWebView* create_web_view(Backend& backend, GtkWindow* window, std::shared_ptr<WebView> shell) {
  WebKitUserContentManager* manager = content_manager(*shell);
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context,
                                                "user-content-manager", manager, nullptr));
  // The web view holds its own reference now.
  g_object_unref(manager);
  shell->attach(std::make_unique<WebViewPeer>(web_view));
  g_object_set_data_full(G_OBJECT(web_view), ShellWebViewKey, new std::shared_ptr<WebView>(std::move(shell)),
                         [](gpointer data) { delete static_cast<std::shared_ptr<WebView>*>(data); });

  const std::string message_signal = "script-message-received::" + std::string(MessageHandlerName);
  g_signal_connect_object(manager, message_signal.c_str(), G_CALLBACK(on_script_message), web_view, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(manager, std::string(MessageHandlerName).c_str());
  apply_settings(web_view, PortalWebViewSettings);
  claim_drags(web_view);
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(web_view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(web_view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(web_view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), nullptr);
  GNetworkMonitor* network = g_network_monitor_get_default();
  g_signal_connect_object(network, "network-changed", G_CALLBACK(on_network_changed), web_view, GConnectFlags{});
  shell_of(web_view).network_changed(g_network_monitor_get_network_available(network) != FALSE);
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(web_view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(web_view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(web_view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(web_view, "close", G_CALLBACK(on_close), nullptr);
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(web_view, "button-release-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(on_window_key_press), web_view, GConnectFlags{});
  return web_view;
}

}  // namespace kestrova::shell
