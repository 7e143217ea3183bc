// Windows and their web views.
#include <memory>

#include "shell/app_state.h"
#include "shell/gtk/backend.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/web_view.h"

namespace kestrova::shell {
namespace {

struct WindowData {
  AppHandle app;
  WindowEntry* entry;
};

void free_window_data(gpointer data, GClosure*) { delete static_cast<WindowData*>(data); }

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* d = static_cast<WindowData*>(data);
  deliver(d->app, run_event::WindowCloseRequested{d->entry->label});
  return FALSE;  // nothing prevents closing
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* d = static_cast<WindowData*>(data);
  const std::string label = d->entry->label;
  d->app.internals().backend->windows.erase(label);
  deliver(d->app, run_event::WindowDestroyed{label});
}

DisplayServer display_server(GdkDisplay* display);

// The display a new window opens on: its kind, and the primary monitor's
// scale and work area in physical pixels.
Screen primary_screen(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  Screen screen{.server = display_server(display)};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return screen;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  screen.scale = gdk_monitor_get_scale_factor(monitor);
  screen.work_area_pixels = physical(area, screen.scale);
  return screen;
}

// The height of the bars a realized application window shows above its
// child at `width`: its menu bar, unless the desktop shell shows the menu
// bar instead.
std::int32_t bars_height(GtkWindow* window, int width) {
  struct Bars {
    int width;
    int height = 0;
  } bars{width};
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer data) {
        auto& b = *static_cast<Bars*>(data);
        if (!GTK_IS_MENU_BAR(child) || !gtk_widget_get_visible(child)) return;
        int height = 0;
        // What the application window allots its menu bar.
        gtk_widget_get_preferred_height_for_width(child, b.width, &height, nullptr);
        b.height += height;
      },
      &bars);
  return bars.height;
}

}  // namespace

Rect physical(const GdkRectangle& area, int scale) {
  return {area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

void toggle_maximized(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

Status AppHandle::create_window(const WindowSpec& window_spec) {
  auto& backend = *internals().backend;
  if (backend.windows.contains(window_spec.label)) {
    return Error{"a window labelled " + window_spec.label + " already exists"};
  }

  auto owned = std::make_unique<WindowEntry>();
  WindowEntry* entry = owned.get();
  entry->label = window_spec.label;
  entry->start_url = window_spec.start_url;
  entry->on_navigation = window_spec.on_navigation;
  entry->window = GTK_WINDOW(gtk_application_window_new(backend.application));
  gtk_window_set_title(entry->window, window_spec.title.c_str());
  // The installed icon by its theme name; without it the window keeps the
  // compiled-in default icon.
  gtk_window_set_icon_name(entry->window, settings().identifier.c_str());
  // The application window makes its menu bar when it is realized.
  gtk_widget_realize(GTK_WIDGET(entry->window));
  const WindowLayout layout = window_layout(
      {window_spec.inner_size, window_spec.min_inner_size, window_spec.max_inner_size},
      bars_height(entry->window, window_spec.inner_size.width), window_spec.centred, primary_screen(entry->window));
  gtk_window_set_default_size(entry->window, layout.window.width, layout.window.height);
  if (layout.max_window) {
    // GTK adds to this what it draws around the content itself.
    GdkGeometry hints{};
    hints.max_width = layout.max_window->width;
    hints.max_height = layout.max_window->height;
    gtk_window_set_geometry_hints(entry->window, nullptr, &hints, GDK_HINT_MAX_SIZE);
  }
  if (layout.position) gtk_window_move(entry->window, layout.position->x, layout.position->y);

  entry->web_view = create_web_view(*this, *entry);
  // The web view holds the minimum inner size; the window's minimum is that
  // plus its bars, from the moment it is shown.
  gtk_widget_set_size_request(GTK_WIDGET(entry->web_view), window_spec.min_inner_size.width,
                              window_spec.min_inner_size.height);
  gtk_container_add(GTK_CONTAINER(entry->window), GTK_WIDGET(entry->web_view));
  gtk_widget_show(GTK_WIDGET(entry->web_view));
  add_window_menu_actions(*this, *entry);

  g_signal_connect_data(entry->window, "delete-event", G_CALLBACK(on_delete_event),
                        new WindowData{*this, entry}, free_window_data, GConnectFlags{});
  g_signal_connect_data(entry->window, "destroy", G_CALLBACK(on_destroy), new WindowData{*this, entry},
                        free_window_data, GConnectFlags{});
  backend.windows.emplace(window_spec.label, std::move(owned));

  // The empty window is on screen and focused before anything loads.
  gtk_widget_show(GTK_WIDGET(entry->window));
  gtk_window_present(entry->window);
  webkit_web_view_load_uri(entry->web_view, window_spec.start_url.href().c_str());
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
