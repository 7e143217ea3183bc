// Windows and their web views.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "shell/app/app_life.h"
#include "shell/app/app_state.h"
#include "shell/bridge/commands/window_commands.h"
#include "shell/gtk/backend.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/web_view.h"
#include "shell/window/geometry.h"

namespace kestrova::shell {
namespace {

// A window's trampolines' user data: the application, whose state the
// window keeps alive, and the window's label.
struct WindowData {
  AppHandle app;
  std::string label;
};

void free_window_data(gpointer data, GClosure*) { delete static_cast<WindowData*>(data); }

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto& [app, label] = *static_cast<WindowData*>(data);
  return window_close_requested(app, label) ? FALSE : TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& [app, label] = *static_cast<WindowData*>(data);
  // Runs before GTK takes the window from the application: a hold taken now
  // keeps the loop running once its last window has gone.
  if (window_destroyed(app, label) == AfterWindowGone::keep_running) {
    g_application_hold(G_APPLICATION(backend_of(app).application));
  }
}

DisplayServer display_server(GdkDisplay* display);

// What a realized application window shows above its child at `width`
// beside the child's own size.
struct Bars {
  // Its menu bar, unless the desktop shell shows the menu bar instead: part
  // of the window's size.
  std::int32_t menu_bar = 0;
  // The title bar GTK draws itself where it decorates the window (client-side
  // decorations, as on most Wayland desktops), outside the window's size.
  std::int32_t title_bar = 0;
};

Bars bars_of(GtkWindow* window, int width) {
  struct Search {
    int width;
    Bars bars;
  } search{width};
  // Internal children too: the application window's menu bar and the title
  // bar GTK made for client-side decorations are both the window's own.
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer data) {
        auto& s = *static_cast<Search*>(data);
        if (!gtk_widget_get_visible(child)) return;
        const bool menu_bar = GTK_IS_MENU_BAR(child);
        if (!menu_bar && !GTK_IS_HEADER_BAR(child)) return;
        int height = 0;
        // What the application window allots it.
        gtk_widget_get_preferred_height_for_width(child, s.width, &height, nullptr);
        (menu_bar ? s.bars.menu_bar : s.bars.title_bar) += height;
      },
      &search);
  return search.bars;
}

// The notice bar ------------------------------------------------------------

// What a notice bar shows, and whom it tells when it closes; the bar's own,
// gone with it.
struct Notice {
  // The page below the bar.
  GtkWidget* page = nullptr;
  GtkLabel* text = nullptr;
  GtkLabel* detail = nullptr;
  // Closes the notice when its time has passed.
  std::unique_ptr<Timer> timer;
  std::function<void()> closed;
};

constexpr const char* NoticeKey = "kestrova-notice";

Notice& notice_of(gpointer bar) { return *static_cast<Notice*>(g_object_get_data(G_OBJECT(bar), NoticeKey)); }

// Hides the bar and tells whom its notice was for. Keys go back to the page
// if the user was in the bar (selecting the address, or on its button).
void close_notice(GtkInfoBar* bar) {
  Notice& notice = notice_of(bar);
  notice.timer.reset();
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(bar))));
  const bool focus_in_bar = focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(bar));
  gtk_widget_hide(GTK_WIDGET(bar));
  if (focus_in_bar) gtk_widget_grab_focus(notice.page);
  if (auto closed = std::exchange(notice.closed, nullptr)) closed();
}

void on_notice_response(GtkInfoBar* bar, gint, gpointer) { close_notice(bar); }

// The window is going: no one is told, and no time runs out later.
void on_notice_bar_destroy(GtkWidget* bar, gpointer) {
  Notice& notice = notice_of(bar);
  notice.timer.reset();
  notice.closed = nullptr;
}

// A hidden bar above `page`: the notice's words, then its detail as text the
// user can select and copy, and a close button.
GtkInfoBar* make_notice_bar(GtkWidget* page) {
  auto* bar = GTK_INFO_BAR(gtk_info_bar_new());
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(bar, TRUE);
  auto* notice = new Notice{.page = page};
  notice->text = GTK_LABEL(gtk_label_new(nullptr));
  notice->detail = GTK_LABEL(gtk_label_new(nullptr));
  gtk_label_set_selectable(notice->detail, TRUE);
  // One line whatever the address; its middle gives way, its start and end stay.
  gtk_label_set_ellipsize(notice->detail, PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(notice->detail, 0);
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(line), GTK_WIDGET(notice->text), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(line), GTK_WIDGET(notice->detail), TRUE, TRUE, 0);
  gtk_widget_show_all(line);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), line);
  g_object_set_data_full(G_OBJECT(bar), NoticeKey, notice, [](gpointer data) { delete static_cast<Notice*>(data); });
  g_signal_connect(bar, "response", G_CALLBACK(on_notice_response), nullptr);
  g_signal_connect(bar, "destroy", G_CALLBACK(on_notice_bar_destroy), nullptr);
  // Shown only when there is a notice, not with the window.
  gtk_widget_set_no_show_all(GTK_WIDGET(bar), TRUE);
  return bar;
}

bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface && (gdk_window_get_state(surface) & state);
}

Theme desktop_theme() {
  gboolean prefers_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name",
               &name, nullptr);
  const Theme theme = theme_from(prefers_dark, name ? name : "");
  g_free(name);
  return theme;
}

}  // namespace

std::shared_ptr<NativeWindow> Backend::make_window(const AppHandle& app, const WindowSpec& window_spec,
                                                   std::shared_ptr<WebView> web_view) {
  auto peer = std::make_shared<WindowPeer>();
  peer->window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_window_set_title(peer->window, window_spec.title.c_str());
  // The installed icon by its theme name; without it the window keeps the
  // compiled-in default icon.
  gtk_window_set_icon_name(peer->window, app.settings().identifier.c_str());
  // The application window makes its menu bar when it is realized.
  gtk_widget_realize(GTK_WIDGET(peer->window));
  const Bars bars = bars_of(peer->window, window_spec.inner_size.width);
  const WindowLayout layout =
      window_layout({window_spec.inner_size, window_spec.min_inner_size, window_spec.max_inner_size}, bars.menu_bar,
                    bars.title_bar, window_spec.centred,
                    new_window_screen(display_server(gtk_widget_get_display(GTK_WIDGET(peer->window))), monitors()));
  gtk_window_set_default_size(peer->window, layout.window.width, layout.window.height);
  if (layout.max_window) {
    // GTK adds to this what it draws around the content itself.
    GdkGeometry hints{};
    hints.max_width = layout.max_window->width;
    hints.max_height = layout.max_window->height;
    gtk_window_set_geometry_hints(peer->window, nullptr, &hints, GDK_HINT_MAX_SIZE);
  }
  if (layout.position) gtk_window_move(peer->window, layout.position->x, layout.position->y);

  peer->web_view = create_web_view(*this, peer->window, std::move(web_view));
  // The web view holds the minimum inner size; the window's minimum is that
  // plus its bars, from the moment it is shown.
  const Size min_inner = window_spec.min_inner_size;
  gtk_widget_set_size_request(GTK_WIDGET(peer->web_view), min_inner.width, min_inner.height);
  // A notice takes its room from the page while it is shown.
  peer->notice_bar = make_notice_bar(GTK_WIDGET(peer->web_view));
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(peer->notice_bar), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(peer->web_view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(peer->window), content);
  gtk_widget_show(content);
  gtk_widget_show(GTK_WIDGET(peer->web_view));
  add_window_menu_actions(app, peer->window, window_spec.label);

  g_signal_connect_data(peer->window, "delete-event", G_CALLBACK(on_delete_event),
                        new WindowData{app, window_spec.label}, free_window_data, GConnectFlags{});
  g_signal_connect_data(peer->window, "destroy", G_CALLBACK(on_destroy), new WindowData{app, window_spec.label},
                        free_window_data, GConnectFlags{});
  return peer;
}

WindowPeer* find_window(const AppHandle& app, std::string_view label) {
  return static_cast<WindowPeer*>(app.internals().windows.window(label).get());
}

void WindowPeer::present() {
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

// The same path as the close button: delete-event, then destruction.
void WindowPeer::close() { gtk_window_close(window); }

void WindowPeer::destroy() { gtk_widget_destroy(GTK_WIDGET(window)); }

void WindowPeer::minimize() { gtk_window_iconify(window); }

void WindowPeer::toggle_maximized() {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

void WindowPeer::toggle_full_screen() {
  if (has_state(window, GDK_WINDOW_STATE_FULLSCREEN)) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

WindowInfo WindowPeer::info() const {
  GtkWidget* widget = GTK_WIDGET(window);
  const int scale = gtk_widget_get_scale_factor(widget);
  WindowInfo info;
  info.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
  info.scale_factor = scale;
  if (GdkWindow* surface_window = gtk_widget_get_window(widget)) {
    GdkRectangle surface{0, 0, gdk_window_get_width(surface_window), gdk_window_get_height(surface_window)};
    gdk_window_get_origin(surface_window, &surface.x, &surface.y);
    GdkRectangle outer;
    gdk_window_get_frame_extents(surface_window, &outer);
    info.surface = physical(surface, scale);
    info.outer = physical(outer, scale);
    const GdkWindowState state = gdk_window_get_state(surface_window);
    info.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    info.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    info.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    info.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), surface_window)) {
      info.monitor = monitor_info(monitor);
    }
  }
  GtkWidget* view = GTK_WIDGET(web_view);
  GdkRectangle area{0, 0, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view)};
  gtk_widget_translate_coordinates(view, widget, 0, 0, &area.x, &area.y);
  info.web_view = physical(area, scale);
  info.focused = gtk_window_is_active(window);
  info.visible = gtk_widget_get_visible(widget);
  info.resizable = gtk_window_get_resizable(window);
  info.decorated = gtk_window_get_decorated(window);
  info.closable = gtk_window_get_deletable(window);
  // GTK 3 leaves minimizing to the window manager and ties maximizing to
  // resizing.
  info.minimizable = true;
  info.maximizable = info.resizable;
  info.enabled = gtk_widget_get_sensitive(widget);
  info.theme = desktop_theme();
  return info;
}

void WindowPeer::show_notice(const WindowNotice& notice, std::function<void()> closed) {
  if (gtk_widget_get_visible(GTK_WIDGET(notice_bar))) close_notice(notice_bar);
  Notice& shown = notice_of(notice_bar);
  gtk_label_set_text(shown.text, notice.text.c_str());
  gtk_label_set_text(shown.detail, notice.detail.c_str());
  shown.closed = std::move(closed);
  shown.timer = start_timer(notice.close_after, [bar = notice_bar] { close_notice(bar); });
  gtk_widget_show(GTK_WIDGET(notice_bar));
}

Status WindowPeer::start_dragging() {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return Error{"no pointer to drag with"};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return Ok{};
}

}  // namespace kestrova::shell

// Last: Xlib's macros (Status among them) would clash with names above.
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace kestrova::shell {
namespace {

DisplayServer display_server(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) return DisplayServer::wayland;
#endif
  if (GDK_IS_X11_DISPLAY(display)) return DisplayServer::x11;
  return DisplayServer::other;
}

}  // namespace
}  // namespace kestrova::shell
