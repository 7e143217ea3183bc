#include "shell/gtk/menu_bar.h"

#include <string>
#include <vector>

#include "menu/app_menu.h"
#include "shell/app_state.h"

namespace kestrova::shell {

using menu::MenuAction;

struct MenuBar {
  GMenuModel* model = nullptr;
  std::vector<menu::LinuxMenuAction> actions;
  menu::AboutPanelInfo about;
  // The open About dialog, if any: there is only ever one.
  GtkWidget* about_dialog = nullptr;

  MenuBar() = default;
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;
  ~MenuBar() {
    if (model) g_object_unref(model);
  }
};

namespace {

using A = MenuAction;

// An action's user data: what it does, and to which window or application.
struct ApplicationActionData {
  AppHandle app;
  MenuAction action;
};
struct WindowActionData {
  WindowEntry* entry;
  MenuAction action;
};

template <class T>
void free_data(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

// Adds `action` to `map`; activating it calls `on_activate` with `data`,
// which the action owns.
template <class T>
void add_action(GActionMap* map, const menu::LinuxMenuAction& action, GCallback on_activate, T* data) {
  GSimpleAction* simple = g_simple_action_new(std::string(action.linux_action.name).c_str(), nullptr);
  g_signal_connect_data(simple, "activate", on_activate, data, free_data<T>, GConnectFlags{});
  g_action_map_add_action(map, G_ACTION(simple));
  g_object_unref(simple);
}

// The editing command an Edit item runs in the web view, or nullptr.
const char* editing_command(MenuAction action) {
  switch (action) {
    case A::undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case A::redo: return WEBKIT_EDITING_COMMAND_REDO;
    case A::cut: return WEBKIT_EDITING_COMMAND_CUT;
    case A::copy: return WEBKIT_EDITING_COMMAND_COPY;
    case A::paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case A::select_all: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
  }
}

bool is_full_screen(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
}

void on_window_action(GSimpleAction*, GVariant*, gpointer data) {
  const auto& [entry, action] = *static_cast<WindowActionData*>(data);
  GtkWindow* window = entry->window;
  if (const char* command = editing_command(action)) {
    // Whatever has focus in the page takes it; with nothing to act on,
    // the command does nothing.
    if (entry->web_view) webkit_web_view_execute_editing_command(entry->web_view, command);
    return;
  }
  switch (action) {
    case A::perform_close:
      // The same path as the close button: delete-event, then destruction.
      gtk_window_close(window);
      break;
    case A::toggle_full_screen:
      if (is_full_screen(window)) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      break;
    case A::perform_miniaturize:
      gtk_window_iconify(window);
      break;
    case A::perform_zoom:
      toggle_maximized(window);
      break;
    default:
      break;
  }
}

void on_about_destroyed(GtkWidget*, gpointer bar) { static_cast<MenuBar*>(bar)->about_dialog = nullptr; }

// A dialog holding what the About panel information holds: the model fills
// at most the name, version, copyright and authors.
void show_about(Backend& backend) {
  MenuBar& bar = *backend.menu_bar;
  if (bar.about_dialog) {
    gtk_window_present(GTK_WINDOW(bar.about_dialog));
    return;
  }
  GtkWidget* widget = gtk_about_dialog_new();
  auto* dialog = GTK_ABOUT_DIALOG(widget);
  const menu::AboutPanelInfo& info = bar.about;
  if (info.name) gtk_about_dialog_set_program_name(dialog, info.name->c_str());
  if (info.version) gtk_about_dialog_set_version(dialog, info.version->c_str());
  if (info.copyright) gtk_about_dialog_set_copyright(dialog, info.copyright->c_str());
  if (info.authors) {
    std::vector<const gchar*> authors;
    for (const std::string& author : *info.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, authors.data());
  }
  // Not one of the application's windows, so it never keeps the
  // application running; it goes with the window it belongs to.
  if (GtkWindow* parent = gtk_application_get_active_window(backend.application)) {
    gtk_window_set_transient_for(GTK_WINDOW(widget), parent);
  }
  gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  g_signal_connect(widget, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_about_destroyed), &bar);
  bar.about_dialog = widget;
  gtk_window_present(GTK_WINDOW(widget));
}

void on_application_action(GSimpleAction*, GVariant*, gpointer data) {
  const auto& [app, action] = *static_cast<ApplicationActionData*>(data);
  Backend& backend = *app.internals().backend;
  switch (action) {
    case A::about:
      show_about(backend);
      break;
    case A::hide:
      // Linux has no hidden applications; minimising every window is the
      // nearest the desktop offers.
      for (auto& [label, entry] : backend.windows) gtk_window_iconify(entry->window);
      break;
    case A::terminate:
      g_application_quit(G_APPLICATION(backend.application));
      break;
    default:
      break;
  }
}

// The menu bar as a GMenuModel; separators become section boundaries. Every
// shown item has an action, as linux_menu_actions made sure.
GMenuModel* menu_model(const menu::AppMenu& model) {
  GMenu* menu_bar = g_menu_new();
  for (const menu::Submenu& submenu : model.submenus) {
    GMenu* items = g_menu_new();
    GMenu* section = g_menu_new();
    for (const menu::StandardMenuItem* item : menu::linux_items(submenu)) {
      if (item->kind == menu::StandardItemKind::separator) {
        g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        section = g_menu_new();
      } else {
        g_menu_append(section, menu::linux_label(item->title).c_str(),
                      menu::linux_action(item->action)->detailed_name().c_str());
      }
    }
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
      g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
    }
    g_object_unref(section);
    g_menu_append_submenu(menu_bar, menu::linux_label(submenu.title).c_str(), G_MENU_MODEL(items));
    g_object_unref(items);
  }
  return G_MENU_MODEL(menu_bar);
}

}  // namespace

Result<std::shared_ptr<MenuBar>> build_menu_bar(const settings::AppSettings& settings) {
  // The name the desktop shows for the running application, as the About,
  // Hide and Quit titles name it.
  const gchar* running_name = g_get_application_name();
  const menu::AppMenu model = menu::build_app_menu(
      settings.product_name, settings.version,
      settings.copyright ? std::optional<std::string_view>(*settings.copyright) : std::nullopt,
      /*publisher=*/std::nullopt,  // the settings name none
      running_name ? std::optional<std::string_view>(running_name) : std::nullopt);
  const Result<std::vector<menu::LinuxMenuAction>> actions = menu::linux_menu_actions(model);
  if (!actions) return actions.error();

  // Refused here rather than ignored by GTK later.
  for (const menu::LinuxMenuAction& action : *actions) {
    if (!action.accelerator) continue;
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(action.accelerator->text.c_str(), &key, &modifiers);
    if (key == 0) return Error{"GTK does not read the shortcut " + action.accelerator->text};
  }

  auto bar = std::make_shared<MenuBar>();
  bar->actions = *actions;
  bar->model = menu_model(model);
  for (const menu::StandardMenuItem& item : model.submenus.front().items) {
    if (item.about) bar->about = *item.about;
  }
  return bar;
}

void install_menu_bar(AppHandle& app) {
  Backend& backend = *app.internals().backend;
  const MenuBar& bar = *backend.menu_bar;
  for (const menu::LinuxMenuAction& action : bar.actions) {
    if (action.linux_action.scope == menu::ActionScope::application) {
      add_action(G_ACTION_MAP(backend.application), action, G_CALLBACK(on_application_action),
                 new ApplicationActionData{app, action.action});
    }
    // Window actions too: the application holds the shortcuts of all.
    if (action.accelerator) {
      const char* const keys[] = {action.accelerator->text.c_str(), nullptr};
      gtk_application_set_accels_for_action(backend.application, action.linux_action.detailed_name().c_str(),
                                            keys);
    }
  }
  gtk_application_set_menubar(backend.application, bar.model);
}

void add_window_menu_actions(AppHandle& app, WindowEntry& entry) {
  for (const menu::LinuxMenuAction& action : app.internals().backend->menu_bar->actions) {
    if (action.linux_action.scope == menu::ActionScope::window) {
      add_action(G_ACTION_MAP(entry.window), action, G_CALLBACK(on_window_action),
                 new WindowActionData{&entry, action.action});
    }
  }
}

}  // namespace kestrova::shell
