#include "shell/gtk/script_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "shell/gtk/web_view.h"
#include "shell/web_view/page_dialogs.h"

namespace kestrova::shell {
namespace {

using Clock = DialogBound::Clock;

DialogKind kind_of(WebKitScriptDialog* request) {
  switch (webkit_script_dialog_get_dialog_type(request)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: return DialogKind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: return DialogKind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: return DialogKind::prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: return DialogKind::before_unload;
  }
  return DialogKind::alert;
}

// The engine finishes a request, with what was set on it, once it is closed
// or no one holds it any more.
void set_answer(WebKitScriptDialog* request, const DialogAnswer& answer) {
  switch (webkit_script_dialog_get_dialog_type(request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(request, answer.confirmed);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      if (answer.text) webkit_script_dialog_prompt_set_text(request, answer.text->c_str());
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT: break;
  }
}

// Pointer input meant for the page while its dialog is open, which the page
// would otherwise get, queued, once the dialog is answered.
gboolean hold_pointer(GtkWidget*, GdkEvent* event, gpointer) {
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH: return TRUE;
    default: return FALSE;
  }
}

// A dialog on screen, and the engine's request it answers exactly once.
// Meanwhile the page takes no input: its pointer input is held, and the
// window's keys go to no part of it, so the window's own shortcuts (Close
// Window, Quit) still work. A page that is merely made insensitive is not
// drawn again meanwhile.
struct ShownDialog {
  WebKitScriptDialog* request;
  DialogKind kind;
  // Held, with its pointer input.
  GtkWidget* web_view;
  gulong holding;
  std::weak_ptr<WebView> shell;
  GtkEntry* field = nullptr;

  ShownDialog(WebKitScriptDialog* asked, GtkWidget* view, std::weak_ptr<WebView> side)
      : request(webkit_script_dialog_ref(asked)),
        kind(kind_of(asked)),
        web_view(GTK_WIDGET(g_object_ref(view))),
        holding(g_signal_connect(view, "event", G_CALLBACK(hold_pointer), nullptr)),
        shell(std::move(side)) {
    // Nor can Tab give it the focus back.
    gtk_widget_set_can_focus(view, FALSE);
    gtk_window_set_focus(GTK_WINDOW(gtk_widget_get_toplevel(view)), nullptr);
  }
  ShownDialog(const ShownDialog&) = delete;
  ShownDialog& operator=(const ShownDialog&) = delete;
  // A dialog that goes unanswered, with its window, is dismissed.
  ~ShownDialog() {
    answer(shown_answer(kind, false, ""));
    release_page();
    g_object_unref(web_view);
  }

  void answer(const DialogAnswer& given) {
    if (!request) return;
    set_answer(request, given);
    webkit_script_dialog_close(request);
    webkit_script_dialog_unref(std::exchange(request, nullptr));
  }

  // The page takes input again. A web view that went with its window has
  // lost its handlers already.
  void release_page() {
    if (holding && g_signal_handler_is_connected(web_view, holding)) g_signal_handler_disconnect(web_view, holding);
    holding = 0;
    gtk_widget_set_can_focus(web_view, TRUE);
  }

  // The page takes input again, and the keys.
  void give_page_back() {
    release_page();
    gtk_widget_grab_focus(web_view);
  }
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto& shown = *static_cast<ShownDialog*>(data);
  // Escape, the dialog's own close and Cancel are all a refusal.
  const bool accepted = response == GTK_RESPONSE_ACCEPT;
  const DialogKind kind = shown.kind;
  shown.answer(shown_answer(kind, accepted, shown.field ? gtk_entry_get_text(shown.field) : ""));
  shown.give_page_back();
  const auto shell = shown.shell.lock();
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Last: the answer may close the window.
  if (shell) shell->dialog_answered(accepted, Clock::now());
}

// The page's message, wrapped, and scrolled when it is long, so that no
// message makes the dialog taller than the window it belongs to.
GtkWidget* message_view(const std::string& message, GtkWindow* parent) {
  GtkWidget* label = gtk_label_new(message.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  // A width of its own: asked for its width at each height, a wrapping
  // label lays a long unbroken text out again and again.
  gtk_label_set_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  gint parent_height = 0;
  gtk_window_get_size(parent, nullptr, &parent_height);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), std::max(parent_height / 2, 120));
  gtk_container_add(GTK_CONTAINER(scrolled), label);
  gtk_widget_show_all(scrolled);
  return scrolled;
}

// Over `parent`, modal to it alone: in a window group of its own, its grab
// holds no other window, so the parent's close button and its menu bar go
// on working while the page under the dialog takes no input.
void show(const DialogContent& content, GtkWindow* parent, std::unique_ptr<ShownDialog> shown) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, nullptr);
  gchar* heading = g_markup_printf_escaped("<b>%s</b>", content.heading.c_str());
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), heading);
  g_free(heading);
  gtk_window_set_title(GTK_WINDOW(dialog), content.heading.c_str());
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, GTK_WINDOW(dialog));
  g_object_unref(group);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);

  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_box_pack_start(GTK_BOX(area), message_view(content.message, parent), TRUE, TRUE, 0);
  if (content.field) {
    GtkWidget* field = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(field), content.field->c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
    gtk_box_pack_start(GTK_BOX(area), field, FALSE, FALSE, 0);
    gtk_widget_show(field);
    shown->field = GTK_ENTRY(field);
  }
  if (content.cancel) gtk_dialog_add_button(GTK_DIALOG(dialog), content.cancel->c_str(), GTK_RESPONSE_CANCEL);
  GtkWidget* accept = gtk_dialog_add_button(GTK_DIALOG(dialog), content.accept.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  GtkWidget* focus = shown->field ? GTK_WIDGET(shown->field) : accept;
  auto* data = shown.release();
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), data,
                        [](gpointer d, GClosure*) { delete static_cast<ShownDialog*>(d); }, GConnectFlags{});
  gtk_widget_show(dialog);
  gtk_widget_grab_focus(focus);
}

}  // namespace

gboolean on_script_dialog(WebKitWebView* web_view, WebKitScriptDialog* request, gpointer) {
  const DialogKind kind = kind_of(request);
  const auto shell = shell_web_view(web_view);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  std::optional<DialogContent> content;
  if (shell && GTK_IS_WINDOW(toplevel)) {
    const gchar* default_text = kind == DialogKind::prompt ? webkit_script_dialog_prompt_get_default_text(request) : "";
    const gchar* uri = webkit_web_view_get_uri(web_view);
    content = shell->dialog_asked(kind, webkit_script_dialog_get_message(request), default_text ? default_text : "",
                                  uri ? uri : "", Clock::now());
  }
  if (!content) {
    // Answered as the engine lets go of it, when this returns.
    set_answer(request, unshown_answer(kind));
    return TRUE;
  }
  show(*content, GTK_WINDOW(toplevel), std::make_unique<ShownDialog>(request, GTK_WIDGET(web_view), shell));
  return TRUE;
}

}  // namespace kestrova::shell
