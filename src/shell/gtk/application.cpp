// The event loop: GtkApplication, its activation, quitting and exit.
#include <glib-unix.h>

#include "shell/app/app_life.h"
#include "shell/app/app_state.h"
#include "shell/app/startup.h"
#include "shell/gtk/backend.h"
#include "shell/gtk/desktop_appearance.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/web_context.h"
#include "shell/window/geometry.h"

namespace kestrova::shell {
namespace {

// A trampoline's user data: the handle, owned by the signal connection.
AppHandle* new_handle_data(const AppHandle& app) { return new AppHandle(app); }
// GLib calls this when the connection's closure goes away. Each connection therefore needs its own
// new_handle_data copy; one shared by two would be deleted twice.
void free_handle_data(gpointer data, GClosure*) { delete static_cast<AppHandle*>(data); }

// Dispatched from the main loop rather than inside the Unix signal handler, so it may call into
// GLib freely. The source stays installed after it fires because run_loop removes each one by its
// id, and GLib complains about an id that is already gone.
gboolean on_quit_signal(gpointer data) {
  g_application_quit(G_APPLICATION(data));
  return G_SOURCE_CONTINUE;
}

void on_startup(GApplication*, gpointer data) { install_menu_bar(*static_cast<AppHandle*>(data)); }

// The first activation is the launch; a second launch activates this
// instance again.
void on_activate(GApplication*, gpointer data) { activated(*static_cast<AppHandle*>(data)); }

}  // namespace

// Either pointer can still be null, as when start_backend returns early with the menu bar's error.
Backend::~Backend() {
  if (web_context) g_object_unref(web_context);
  if (application) g_object_unref(application);
}

// Usable once start_backend has stored its Backend in `platform`; the cast itself checks nothing.
Backend& backend_of(const AppHandle& app) { return static_cast<Backend&>(*app.internals().platform); }

// Has to succeed before run_loop, which runs the application made here. On a menu bar error the
// Backend is already stored in `platform`, but its application and web context are still null.
Status start_backend(AppHandle& app) {
  const auto& settings = app.settings();
  // The program name and class are the identifier, as the desktop entry's
  // StartupWMClass says: X11's WM_CLASS and Wayland's app id then name the
  // window's launcher, so docks and task bars group them.
  g_set_prgname(settings.identifier.c_str());
  // Unlike gtk_init, this returns on failure instead of ending the process, which leaves time to
  // work out what to tell the user.
  if (!gtk_init_check(nullptr, nullptr)) {
    // Keeps an unset variable (nothing) apart from one set to an empty string.
    const auto variable = [](const char* name) -> std::optional<std::string_view> {
      const char* value = g_getenv(name);
      return value ? std::optional<std::string_view>(value) : std::nullopt;
    };
    stop_for_environment(display_failure(variable("DISPLAY"), variable("WAYLAND_DISPLAY")));
  }
  // GTK makes the class from the program name with its first letter raised.
  gdk_set_program_class(settings.identifier.c_str());
  auto backend = std::make_shared<Backend>();
  app.internals().platform = backend;
  backend->appearance = follow_desktop_appearance();
  // The desktop's name for the running application; set once per process.
  if (g_strcmp0(g_get_application_name(), settings.product_name.c_str()) != 0) {
    // GLib falls back to the program name while no application name is set, so a product name
    // equal to the identifier skips this call.
    g_set_application_name(settings.product_name.c_str());
  }
  if (auto menu_bar = build_menu_bar(settings); menu_bar) {
    backend->menu_bar = *menu_bar;
  } else {
    return menu_bar.error();
  }
  // GApplication claims the identifier as a name on the session bus, which is how a second launch
  // finds the running instance.
  backend->application = gtk_application_new(settings.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  backend->web_context = create_web_context(settings);
  const auto& icon = settings.default_window_icon;
  // The pixbuf borrows the pixels and has no function to free them, so `icon.rgba` must outlive
  // it. Rows are packed at four bytes a pixel: an icon 32 pixels wide has a row stride of 128.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_default_icon(pixbuf);
  // GTK keeps its own reference to the default icon, so this drops only the local one.
  g_object_unref(pixbuf);

  // Both handlers must be connected before the loop runs: GApplication emits startup once in the
  // first instance, ahead of its first activate.
  g_signal_connect_data(backend->application, "startup", G_CALLBACK(on_startup), new_handle_data(app),
                        free_handle_data, GConnectFlags{});
  g_signal_connect_data(backend->application, "activate", G_CALLBACK(on_activate), new_handle_data(app),
                        free_handle_data, GConnectFlags{});
  return Ok{};
}

int Backend::run_loop() {
  std::vector<guint> sources;
  // The sources hold `application` as a bare pointer without a reference, so they are removed as
  // soon as the loop ends.
  for (int signal_number : QuitSignals) sources.push_back(g_unix_signal_add(signal_number, on_quit_signal, application));
  // The application takes no arguments of its own.
  const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
  for (guint source : sources) g_source_remove(source);
  return status;
}

void Backend::quit() { g_application_quit(G_APPLICATION(application)); }

std::vector<MonitorInfo> Backend::monitors() const {
  std::vector<MonitorInfo> all;
  GdkDisplay* display = gdk_display_get_default();
  // Without a default display the condition fails at once and the list comes back empty.
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    all.push_back(monitor_info(gdk_display_get_monitor(display, i)));
  }
  return all;
}

std::optional<Point> Backend::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  // A null at any step carries through to the single check on `pointer`.
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  Point at;
  gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, at.x, at.y);
  // GDK reports the position in logical units, so the scale comes from the monitor under the
  // pointer, or is 1 when there is none.
  return to_physical(at, monitor ? gdk_monitor_get_scale_factor(monitor) : 1);
}

MonitorInfo monitor_info(GdkMonitor* monitor) {
  GdkRectangle area;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work_area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  // GDK owns this text and may return null for an unknown model, so it is copied into the result
  // or left out.
  const char* model = gdk_monitor_get_model(monitor);
  return {.name = model ? std::optional<std::string>(model) : std::nullopt,
          .area = physical(area, scale),
          .work_area = physical(work_area, scale),
          .scale_factor = static_cast<double>(scale),
          .primary = gdk_monitor_is_primary(monitor) != FALSE};
}

std::vector<const gchar*> text_array(const std::vector<std::string>& list) {
  std::vector<const gchar*> texts;
  // The pointers lead into the strings of `list`, so changing `list` can leave them dangling just
  // as destroying it does. An empty list yields an array of just the terminator.
  for (const auto& text : list) texts.push_back(text.c_str());
  texts.push_back(nullptr);
  return texts;
}

Rect physical(const GdkRectangle& area, int scale) {
  return to_physical(Rect{area.x, area.y, area.width, area.height}, scale);
}

}  // namespace kestrova::shell
