// The event loop: GtkApplication, its activation, quitting and exit.
#include <glib-unix.h>

#include <csignal>

#include "menu/activation.h"
#include "shell/app_state.h"
#include "shell/gtk/backend.h"
#include "shell/gtk/desktop_appearance.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/web_context.h"
#include "shell/startup.h"

namespace kestrova::shell {
namespace {

constexpr int QuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

Backend& backend_of(AppHandle& app) { return *app.internals().backend; }

// A trampoline's user data: the handle, owned by the signal connection.
AppHandle* new_handle_data(const AppHandle& app) { return new AppHandle(app); }
void free_handle_data(gpointer data, GClosure*) { delete static_cast<AppHandle*>(data); }

gboolean on_quit_signal(gpointer data) {
  g_application_quit(G_APPLICATION(data));
  return G_SOURCE_CONTINUE;
}

void on_startup(GApplication*, gpointer data) { install_menu_bar(*static_cast<AppHandle*>(data)); }

void on_activate(GApplication*, gpointer data) {
  auto& app = *static_cast<AppHandle*>(data);
  auto& backend = backend_of(app);
  if (backend.launched) {
    // A second launch activates this instance: show what is there, make nothing new.
    const bool window_exists = !backend.windows.empty();
    deliver(app, run_event::Reopen{.has_visible_windows = window_exists});
    if (menu::on_second_launch(window_exists) == menu::SecondLaunchAction::present_existing) {
      for (auto& [label, entry] : backend.windows) gtk_window_present(entry->window);
    }
    return;
  }
  backend.launched = true;
  if (app.internals().setup) {
    if (auto done = app.internals().setup(app); !done) {
      fatal("Failed to setup app: error encountered during setup hook: " + done.error().message);
    }
  }
  deliver(app, run_event::Ready{});
}

void on_window_removed(GtkApplication* application, GtkWindow*, gpointer data) {
  auto& app = *static_cast<AppHandle*>(data);
  if (gtk_application_get_windows(application) != nullptr) return;
  RunEvent event = run_event::ExitRequested{};
  deliver(app, event);
  // GtkApplication ends the loop when its last window goes; a prevented
  // exit holds it open instead.
  if (std::get<run_event::ExitRequested>(event).prevent) g_application_hold(G_APPLICATION(application));
}

}  // namespace

Backend::~Backend() {
  windows.clear();
  if (web_context) g_object_unref(web_context);
  if (application) g_object_unref(application);
}

WindowEntry* find_window(AppHandle& app, std::string_view label) {
  auto& windows = backend_of(app).windows;
  const auto found = windows.find(label);
  return found == windows.end() ? nullptr : found->second.get();
}

void deliver(AppHandle& app, RunEvent event) {
  if (auto& handler = backend_of(app).handler) handler(app, event);
}

Status start_backend(AppHandle& app) {
  const auto& settings = app.settings();
  // The program name and class are the identifier, as the desktop entry's
  // StartupWMClass says: X11's WM_CLASS and Wayland's app id then name the
  // window's launcher, so docks and task bars group them.
  g_set_prgname(settings.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    const auto variable = [](const char* name) -> std::optional<std::string_view> {
      const char* value = g_getenv(name);
      return value ? std::optional<std::string_view>(value) : std::nullopt;
    };
    stop_for_environment(display_failure(variable("DISPLAY"), variable("WAYLAND_DISPLAY")));
  }
  // GTK makes the class from the program name with its first letter raised.
  gdk_set_program_class(settings.identifier.c_str());
  auto backend = std::make_shared<Backend>();
  app.internals().backend = backend;
  backend->appearance = follow_desktop_appearance();
  // The desktop's name for the running application; set once per process.
  if (g_strcmp0(g_get_application_name(), settings.product_name.c_str()) != 0) {
    g_set_application_name(settings.product_name.c_str());
  }
  if (auto menu_bar = build_menu_bar(settings); menu_bar) {
    backend->menu_bar = *menu_bar;
  } else {
    return menu_bar.error();
  }
  backend->application = gtk_application_new(settings.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  backend->web_context = create_web_context(settings);
  const auto& icon = settings.default_window_icon;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);

  g_signal_connect_data(backend->application, "startup", G_CALLBACK(on_startup), new_handle_data(app),
                        free_handle_data, GConnectFlags{});
  g_signal_connect_data(backend->application, "activate", G_CALLBACK(on_activate), new_handle_data(app),
                        free_handle_data, GConnectFlags{});
  g_signal_connect_data(backend->application, "window-removed", G_CALLBACK(on_window_removed),
                        new_handle_data(app), free_handle_data, GConnectFlags{});
  return Ok{};
}

int App::run_until_exit(RunEventHandler handler) {
  auto& backend = backend_of(handle_);
  backend.handler = std::move(handler);
  std::vector<guint> sources;
  for (int signal_number : QuitSignals) {
    sources.push_back(g_unix_signal_add(signal_number, on_quit_signal, backend.application));
  }
  // The application takes no arguments of its own.
  const int status = g_application_run(G_APPLICATION(backend.application), 0, nullptr);
  for (guint source : sources) g_source_remove(source);
  deliver(handle_, run_event::Exit{});
  // Windows still open after Quit go quietly: no further events.
  backend.handler = nullptr;
  std::vector<GtkWidget*> open_windows;
  for (auto& [label, entry] : backend.windows) open_windows.push_back(GTK_WIDGET(entry->window));
  for (GtkWidget* window : open_windows) gtk_widget_destroy(window);
  return status;
}

}  // namespace kestrova::shell
