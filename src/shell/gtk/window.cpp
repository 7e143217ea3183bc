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

// The primary monitor's work area in physical pixels and its scale.
std::pair<Rect, std::int32_t> primary_work_area(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {{0, 0, 0, 0}, 1};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const std::int32_t scale = gdk_monitor_get_scale_factor(monitor);
  return {physical(area, scale), scale};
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
  gtk_window_set_default_size(entry->window, window_spec.inner_size.width, window_spec.inner_size.height);
  GdkGeometry hints{};
  hints.min_width = window_spec.min_inner_size.width;
  hints.min_height = window_spec.min_inner_size.height;
  int mask = GDK_HINT_MIN_SIZE;
  if (window_spec.max_inner_size) {
    hints.max_width = window_spec.max_inner_size->width;
    hints.max_height = window_spec.max_inner_size->height;
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(entry->window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  if (window_spec.centred) {
    const auto [area, scale] = primary_work_area(entry->window);
    const Point at = centred_position(window_spec.inner_size, window_spec.min_inner_size,
                                      window_spec.max_inner_size, scale, area);
    gtk_window_move(entry->window, at.x, at.y);
  }

  g_signal_connect_data(entry->window, "delete-event", G_CALLBACK(on_delete_event),
                        new WindowData{*this, entry}, free_window_data, GConnectFlags{});
  g_signal_connect_data(entry->window, "destroy", G_CALLBACK(on_destroy), new WindowData{*this, entry},
                        free_window_data, GConnectFlags{});
  backend.windows.emplace(window_spec.label, std::move(owned));

  // The empty window is on screen and focused before anything loads.
  gtk_widget_show(GTK_WIDGET(entry->window));
  gtk_window_present(entry->window);

  entry->web_view = create_web_view(*this, *entry);
  gtk_container_add(GTK_CONTAINER(entry->window), GTK_WIDGET(entry->web_view));
  gtk_widget_show(GTK_WIDGET(entry->web_view));
  add_window_menu_actions(*this, *entry);
  webkit_web_view_load_uri(entry->web_view, window_spec.start_url.href().c_str());
  return Ok{};
}

}  // namespace kestrova::shell
