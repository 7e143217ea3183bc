/*
 * Reads the state of windows, monitors and the pointer, and acts on a window or its web view, by
 * turning labels into GTK objects. Each method that takes a label goes through find, so a window
 * that is missing and an application that is gone look the same to it. Geometry is read in GDK's
 * units and then converted with a scale factor. Printing is split in two: print takes references
 * and queues a job, and run_print_dialog later shows the dialog, drops the references and replies.
 */
#include "shell/gtk/gtk_page_host.h"

#include <memory>

#include "shell/app_state.h"
#include "shell/commands/window_commands.h"

namespace kestrova::shell {
namespace {

// Rectangles and scale come from the same monitor, so with mixed scales each monitor is converted
// by its own factor.
MonitorInfo monitor_info(GdkMonitor* monitor) {
  GdkRectangle area;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work_area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {.name = model ? std::optional<std::string>(model) : std::nullopt,
          .area = physical(area, scale),
          .work_area = physical(work_area, scale),
          .scale_factor = static_cast<double>(scale),
          .primary = gdk_monitor_is_primary(monitor) != FALSE};
}

Theme desktop_theme() {
  gboolean prefers_dark = FALSE;
  gchar* name = nullptr;
  // g_object_get hands back a copy of the theme name, which has to be freed here, after theme_from
  // has read it.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name",
               &name, nullptr);
  const Theme theme = theme_from(prefers_dark, name ? name : "");
  g_free(name);
  return theme;
}

// Carries one reference each to the web view and the window, taken in print. The struct has no
// destructor that drops them, so run_print_dialog must.
struct PrintJob {
  WebKitWebView* web_view;
  GtkWindow* window;
  Respond respond;
};

// The dialog runs its own loop; from an idle callback it does not run
// inside the engine's handling of the request.
gboolean run_print_dialog(gpointer data) {
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  WebKitPrintOperation* operation = webkit_print_operation_new(job->web_view);
  // Blocks until the dialog closes. Its result is not looked at, so the reply below means that the
  // dialog is over, not that something was printed.
  webkit_print_operation_run_dialog(operation, job->window);
  g_object_unref(operation);
  g_object_unref(job->web_view);
  g_object_unref(job->window);
  job->respond(Reply::success(nullptr));
  return G_SOURCE_REMOVE;
}

}  // namespace

// Null when the application is gone as well as when the lookup finds nothing, so callers need a
// single check.
WindowEntry* GtkPageHost::find(std::string_view label) const {
  auto app = app_.lock();
  return app ? find_window(*app, label) : nullptr;
}

std::vector<std::string> GtkPageHost::window_labels() const {
  std::vector<std::string> labels;
  if (const auto app = app_.lock()) {
    for (const auto& [label, entry] : app->internals().backend->windows) labels.push_back(label);
  }
  return labels;
}

std::optional<WindowInfo> GtkPageHost::window_info(std::string_view label) const {
  const auto* entry = find(label);
  if (!entry) return std::nullopt;
  GtkWidget* widget = GTK_WIDGET(entry->window);
  const int scale = gtk_widget_get_scale_factor(widget);
  WindowInfo info;
  info.title = gtk_window_get_title(entry->window) ? gtk_window_get_title(entry->window) : "";
  info.scale_factor = scale;
  // A widget has no GdkWindow until it is realized. Until then position, size, state flags and
  // monitor keep their defaults, while the fields after this block are still filled in.
  if (GdkWindow* window = gtk_widget_get_window(widget)) {
    GdkRectangle surface{0, 0, gdk_window_get_width(window), gdk_window_get_height(window)};
    gdk_window_get_origin(window, &surface.x, &surface.y);
    GdkRectangle outer;
    // The frame extents include the window manager's decorations, so this rectangle can be larger
    // than the surface.
    gdk_window_get_frame_extents(window, &outer);
    info.surface = physical(surface, scale);
    info.outer = physical(outer, scale);
    const GdkWindowState state = gdk_window_get_state(window);
    info.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    info.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    info.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    info.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), window)) {
      info.monitor = monitor_info(monitor);
    }
  }
  if (entry->web_view) {
    GtkWidget* view = GTK_WIDGET(entry->web_view);
    GdkRectangle area{0, 0, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view)};
    // Maps the view's top-left corner into the window widget, so this area is relative to the
    // window, unlike the two rectangles above, which are in root coordinates. A view placed 30
    // units down gets y = 30 wherever the window is on the screen.
    gtk_widget_translate_coordinates(view, widget, 0, 0, &area.x, &area.y);
    info.web_view = physical(area, scale);
  }
  info.focused = gtk_window_is_active(entry->window);
  info.visible = gtk_widget_get_visible(widget);
  info.resizable = gtk_window_get_resizable(entry->window);
  info.decorated = gtk_window_get_decorated(entry->window);
  info.closable = gtk_window_get_deletable(entry->window);
  // GTK 3 leaves minimizing to the window manager and ties maximizing to
  // resizing.
  info.minimizable = true;
  info.maximizable = info.resizable;
  info.enabled = gtk_widget_get_sensitive(widget);
  info.theme = desktop_theme();
  return info;
}

std::vector<MonitorInfo> GtkPageHost::monitors() const {
  std::vector<MonitorInfo> all;
  GdkDisplay* display = gdk_display_get_default();
  // Without a display the condition fails at once and the list stays empty.
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    all.push_back(monitor_info(gdk_display_get_monitor(display, i)));
  }
  return all;
}

std::optional<Point> GtkPageHost::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The scale is that of the monitor under the pointer, or 1 when GDK names none: (500, 300) at
  // scale 2 becomes (1000, 600).
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return Point{x * scale, y * scale};
}

Status GtkPageHost::toggle_maximize(std::string_view label) {
  auto* entry = find(label);
  if (!entry) return Error{"window not found: " + std::string(label)};
  toggle_maximized(entry->window);
  return Ok{};
}

Status GtkPageHost::start_dragging(std::string_view label) {
  auto* entry = find(label);
  if (!entry) return Error{"window not found: " + std::string(label)};
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(entry->window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return Error{"no pointer to drag with"};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // GTK expects root coordinates as GDK reports them, so x and y are not scaled as in
  // cursor_position. No input event is at hand to take a timestamp from, hence GDK_CURRENT_TIME.
  gtk_window_begin_move_drag(entry->window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return Ok{};
}

void GtkPageHost::print(std::string_view label, Respond respond) {
  auto* entry = find(label);
  if (!entry || !entry->web_view) return respond(Reply::failure("webview not found: " + std::string(label)));
  // The window may close before the idle callback runs. The references keep both objects valid
  // until then; the entry itself is not kept.
  g_object_ref(entry->web_view);
  g_object_ref(entry->window);
  g_idle_add(run_print_dialog, new PrintJob{entry->web_view, entry->window, std::move(respond)});
}

void GtkPageHost::run_script(std::string_view label, std::string script) {
  auto* entry = find(label);
  if (!entry || !entry->web_view) return;
  // The length is passed explicitly, and with no callback the script's result and errors are
  // dropped.
  webkit_web_view_evaluate_javascript(entry->web_view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kestrova::shell
