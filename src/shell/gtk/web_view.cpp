#include "shell/gtk/web_view.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_state.h"
#include "shell/file_drop.h"
#include "shell/gtk/page_bridge.h"
#include "shell/side_button.h"
#include "shell/web_content.h"

// No handler is connected for "create", "close" or "web-process-terminated":
// WebKitGTK then opens no window for a page (window.open returns null),
// ignores window.close, and leaves a crashed page as it is, without reload or
// message. The context menu and user agent are the engine's own.

namespace kestrova::shell {
namespace {

// A key press as the engine hands it back when the page left it unhandled.
struct KeyPress {
  guint32 time;
  guint16 keycode;
  guint keyval;
  guint state;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// What the web view's handlers share. Owned by the web view, which may
// outlive its window's entry by a moment: the entry is looked up by label
// when a navigation needs its handler, never held.
struct WebViewState {
  AppHandle app;
  std::string label;
  GtkWidget* widget;
  PageLoadTracker loads;
  // The button of a press that only activated the window: its release is
  // kept from the page too.
  std::optional<guint> activation_button;
  ClickCounter clicks;
  HeldButtons side_buttons;  // only back and forward: GDK's state has no bits for them
  int side_click_count = 1;
  FileDropSession drops;
  std::deque<KeyPress> keys_offered_to_page;
};

constexpr const char* StateKey = "kestrova-web-view-state";
constexpr std::size_t KeysRemembered = 64;

WebViewState& state_of(gpointer web_view) {
  return *static_cast<WebViewState*>(g_object_get_data(G_OBJECT(web_view), StateKey));
}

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
}

// Navigations are decided by decide_navigation with the window's handler. A
// response the engine can show is shown, even one
// marked as an attachment; for the others the engine's own answer stands: a
// failed load, with the page before it still shown.
gboolean on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      return FALSE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto& state = state_of(web_view);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const WindowEntry* entry = find_window(state.app, state.label);
  // A copy: the handler may close the window, and its entry with it.
  const NavigationHandler handler = entry ? entry->on_navigation : NavigationHandler{};
  if (entry && decide_navigation(uri ? uri : "", handler)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void report_page_load(WebViewState& state, WebKitWebView* web_view, std::optional<PageLoadPhase> phase) {
  const auto& handler = state.app.internals().page_load;
  if (!phase || !handler) return;
  const gchar* uri = webkit_web_view_get_uri(web_view);
  auto url = core::parse_url(uri ? uri : "");
  if (!url) return;
  handler(state.app, PageLoadProgress{state.label, *phase, std::move(*url)});
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  auto& state = state_of(web_view);
  if (event == WEBKIT_LOAD_COMMITTED) report_page_load(state, web_view, state.loads.committed());
  if (event == WEBKIT_LOAD_FINISHED) report_page_load(state, web_view, state.loads.finished());
}

gboolean on_load_failed(WebKitWebView* web_view, WebKitLoadEvent, gchar*, GError*, gpointer) {
  state_of(web_view).loads.failed();
  return FALSE;  // the engine's own failure handling
}

// The file chooser --------------------------------------------------------

void on_file_chooser_response(GtkNativeDialog* chooser, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    std::vector<const gchar*> files;
    for (GSList* item = chosen; item; item = item->next) files.push_back(static_cast<const gchar*>(item->data));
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
  g_signal_connect(chooser, "response", G_CALLBACK(on_file_chooser_response), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

// Permissions and dialogs -------------------------------------------------

PermissionKind permission_kind(WebKitPermissionRequest* request) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::other;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::screen_capture;
  const bool audio = webkit_user_media_permission_is_for_audio_device(media);
  const bool video = webkit_user_media_permission_is_for_video_device(media);
  if (audio && video) return PermissionKind::camera_and_microphone;
  if (video) return PermissionKind::camera;
  if (audio) return PermissionKind::microphone;
  return PermissionKind::other;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (permission_answer(permission_kind(request)) == PermissionAnswer::engine_default) return FALSE;
  webkit_permission_request_allow(request);
  return TRUE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  DialogKind kind = DialogKind::alert;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: kind = DialogKind::alert; break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: kind = DialogKind::confirm; break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: kind = DialogKind::prompt; break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: kind = DialogKind::before_unload; break;
  }
  const DialogAnswer answer = dialog_answer(kind);
  if (kind == DialogKind::confirm || kind == DialogKind::before_unload) {
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
  }
  if (kind == DialogKind::prompt && answer.text) webkit_script_dialog_prompt_set_text(dialog, answer.text->c_str());
  return TRUE;  // handled: nothing is shown
}

// Mouse buttons -----------------------------------------------------------

// A press on a window that is not active only activates it. A window manager
// that activates windows on click does so before the press reaches us, and
// then the press goes on to the page.
bool only_activates(WebViewState& state, const GdkEventButton* event) {
  auto* window = GTK_WINDOW(gtk_widget_get_toplevel(state.widget));
  if (gtk_window_is_active(window)) return false;
  state.activation_button = event->button;
  gtk_window_present_with_time(window, event->time);
  return true;
}

Modifiers modifiers_of(guint gdk_state) {
  // As the engine reports them on its own mouse events.
  return {.ctrl = (gdk_state & GDK_CONTROL_MASK) != 0,
          .alt = (gdk_state & GDK_MOD1_MASK) != 0,
          .shift = (gdk_state & GDK_SHIFT_MASK) != 0,
          .meta = (gdk_state & GDK_META_MASK) != 0};
}

void send_side_button(WebViewState& state, const GdkEventButton* event, SideButton button, ButtonPhase phase) {
  const bool down = phase == ButtonPhase::down;
  (button == SideButton::back ? state.side_buttons.back : state.side_buttons.forward) = down;
  if (down) {
    gint double_click_time = 400;
    gint double_click_distance = 5;
    g_object_get(gtk_widget_get_settings(state.widget), "gtk-double-click-time", &double_click_time,
                 "gtk-double-click-distance", &double_click_distance, nullptr);
    state.side_click_count = state.clicks.count(
        {event->button, event->time, event->x_root, event->y_root},
        {static_cast<std::uint32_t>(double_click_time), static_cast<double>(double_click_distance)});
  }
  HeldButtons held = state.side_buttons;
  held.primary = (event->state & GDK_BUTTON1_MASK) != 0;
  held.secondary = (event->state & GDK_BUTTON3_MASK) != 0;
  held.auxiliary = (event->state & GDK_BUTTON2_MASK) != 0;
  GtkWidget* toplevel = gtk_widget_get_toplevel(state.widget);
  gint origin_x = 0, origin_y = 0, inside_x = 0, inside_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &origin_x, &origin_y);
  gtk_widget_translate_coordinates(state.widget, toplevel, 0, 0, &inside_x, &inside_y);
  origin_x += inside_x;
  origin_y += inside_y;
  const SideButtonEvent dom_event{.phase = phase,
                                  .button = button,
                                  .held = held,
                                  .x = event->x_root - origin_x,
                                  .y = event->y_root - origin_y,
                                  .view_screen_x = origin_x,
                                  .view_screen_y = origin_y,
                                  .click_count = state.side_click_count,
                                  .modifiers = modifiers_of(event->state)};
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(state.widget), side_button_script(dom_event).c_str(), -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Connected before the engine's own handling, which a TRUE answer skips.
gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  auto& state = state_of(widget);
  if (event->type == GDK_BUTTON_PRESS && only_activates(state, event)) return TRUE;
  if (state.activation_button == event->button) return TRUE;  // GDK's double-click report of it
  const auto side = side_button_for_pointer_button(event->button);
  if (!side) return FALSE;
  // GDK reports a double or triple press after the plain one, already counted.
  if (event->type == GDK_BUTTON_PRESS) send_side_button(state, event, *side, ButtonPhase::down);
  return TRUE;
}

gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, gpointer) {
  auto& state = state_of(widget);
  if (state.activation_button == event->button) {
    state.activation_button.reset();
    return TRUE;
  }
  const auto side = side_button_for_pointer_button(event->button);
  if (!side) return FALSE;
  send_side_button(state, event, *side, ButtonPhase::up);
  return TRUE;
}

// Drags -------------------------------------------------------------------

constexpr const char* DragSignals[] = {"drag-motion", "drag-leave", "drag-drop", "drag-data-received"};

GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

FileDropSession::DragId drag_id(GdkDragContext* context) { return reinterpret_cast<FileDropSession::DragId>(context); }

gboolean settle_drag_leave(gpointer web_view);

void apply_drop_step(WebViewState& state, const FileDropSession::Step& step, GdkDragContext* context, guint time) {
  if (const auto& emit = state.app.internals().emit_to_pages) {
    for (const auto& event : step.events) {
      emit(state.label, file_drop_event_name(event.kind), file_drop_payload(event));
    }
  }
  if (step.fetch_paths) gtk_drag_get_data(state.widget, context, uri_list_target(), time);
  if (step.finish_drop) gtk_drag_finish(context, TRUE, FALSE, time);
  if (step.settle_leave_later) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, settle_drag_leave, g_object_ref(state.widget), g_object_unref);
  }
}

// GTK reports a leave before every drop; the drop, handled in the same
// dispatch, cancels it.
gboolean settle_drag_leave(gpointer web_view) {
  auto& state = state_of(web_view);
  apply_drop_step(state, state.drops.settle_leave(), nullptr, GDK_CURRENT_TIME);
  return G_SOURCE_REMOVE;
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  auto& state = state_of(widget);
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  const bool offers_files = g_list_find(gdk_drag_context_list_targets(context), uri_list_target()) != nullptr;
  apply_drop_step(state, state.drops.motion(drag_id(context), drop_position(x, y), offers_files), context, time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                           guint time, gpointer) {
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
  auto& state = state_of(widget);
  apply_drop_step(state, state.drops.paths_received(drag_id(context), std::move(paths)), context, time);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  auto& state = state_of(widget);
  apply_drop_step(state, state.drops.drop(drag_id(context), drop_position(x, y)), context, time);
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer) {
  auto& state = state_of(widget);
  apply_drop_step(state, state.drops.leave(drag_id(context)), context, time);
}

// Every drag over the web view is the shell's: the engine's own drop target
// handlers, the only ones on these signals yet, are blocked for good, so
// the page never sees a drag whichever order the engine connected them in.
void claim_drags(WebKitWebView* web_view) {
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

// A key press while the page has focus goes to the page first, and to the
// window's shortcuts only when the page leaves it unhandled: the engine then
// dispatches it again, and it comes back here.
gboolean on_window_key_press(GtkWidget* window, GdkEventKey* event, gpointer web_view) {
  if (gtk_window_get_focus(GTK_WINDOW(window)) != GTK_WIDGET(web_view)) return FALSE;
  auto& state = state_of(web_view);
  auto& offered = state.keys_offered_to_page;
  const KeyPress press{event->time, event->hardware_keycode, event->keyval, event->state};
  const auto returned = std::find(offered.begin(), offered.end(), press);
  auto* as_event = reinterpret_cast<GdkEvent*>(event);
  if (returned == offered.end()) {
    offered.push_back(press);
    if (offered.size() > KeysRemembered) offered.pop_front();  // presses the page handled never come back
    if (gtk_widget_event(GTK_WIDGET(web_view), as_event)) return TRUE;
  } else {
    offered.erase(offered.begin(), returned + 1);
    // The engine marked the web view to pass this one on; let it.
    gtk_widget_event(GTK_WIDGET(web_view), as_event);
  }
  if (!gtk_window_activate_key(GTK_WINDOW(window), event)) gtk_bindings_activate_event(G_OBJECT(window), event);
  return TRUE;
}

}  // namespace

WebKitWebView* create_web_view(AppHandle& app, WindowEntry& entry) {
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                app.internals().backend->web_context, "user-content-manager",
                                                page_content_manager(app, entry), nullptr));
  install_page_bridge(app, entry, web_view);
  auto* widget = GTK_WIDGET(web_view);
  g_object_set_data_full(G_OBJECT(web_view), StateKey, new WebViewState{app, entry.label, widget},
                         [](gpointer state) { delete static_cast<WebViewState*>(state); });
  apply_settings(web_view, PortalWebViewSettings);
  claim_drags(web_view);
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(web_view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(web_view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(web_view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(web_view, "button-release-event", G_CALLBACK(on_button_release), nullptr);
  g_signal_connect_object(entry.window, "key-press-event", G_CALLBACK(on_window_key_press), web_view,
                          GConnectFlags{});
  return web_view;
}

}  // namespace kestrova::shell
