#include "shell/gtk/menu_bar.h"

#include <optional>
#include <string>
#include <vector>

#include "shell/app/app_menu_bar.h"
#include "shell/app/app_state.h"
#include "shell/gtk/backend.h"

namespace kestrova::shell {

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

// An action's user data: the application, the window the action belongs to
// (nothing for the application's own) and the item's action.
struct ActionData {
  AppHandle app;
  std::optional<std::string> window_label;
  menu::MenuAction action;
};

void free_action_data(gpointer data, GClosure*) { delete static_cast<ActionData*>(data); }

void on_action(GSimpleAction*, GVariant*, gpointer data) {
  auto& [app, window_label, action] = *static_cast<ActionData*>(data);
  perform_menu_action(app, action, window_label);
}

// Adds `action` to `map`, carried out for the window `window_label`.
void add_action(GActionMap* map, const AppHandle& app, const menu::LinuxMenuAction& action,
                std::optional<std::string> window_label) {
  GSimpleAction* simple = g_simple_action_new(std::string(action.linux_action.name).c_str(), nullptr);
  g_signal_connect_data(simple, "activate", G_CALLBACK(on_action),
                        new ActionData{app, std::move(window_label), action.action}, free_action_data,
                        GConnectFlags{});
  g_action_map_add_action(map, G_ACTION(simple));
  g_object_unref(simple);
}

void on_about_destroyed(GtkWidget*, gpointer bar) { static_cast<MenuBar*>(bar)->about_dialog = nullptr; }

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

// A dialog holding what the About panel information holds: the model fills
// at most the name, version, copyright and authors.
void Backend::show_about() {
  MenuBar& bar = *menu_bar;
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
  if (info.authors) gtk_about_dialog_set_authors(dialog, text_array(*info.authors).data());
  // Not one of the application's windows, so it never keeps the
  // application running; it goes with the window it belongs to.
  if (GtkWindow* parent = gtk_application_get_active_window(application)) {
    gtk_window_set_transient_for(GTK_WINDOW(widget), parent);
  }
  gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  g_signal_connect(widget, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_about_destroyed), &bar);
  bar.about_dialog = widget;
  gtk_window_present(GTK_WINDOW(widget));
}

Result<std::shared_ptr<MenuBar>> build_menu_bar(const settings::AppSettings& settings) {
  // The name the desktop shows for the running application, as the About,
  // Hide and Quit titles name it.
  const gchar* running_name = g_get_application_name();
  MenuBarModel model =
      menu_bar_model(settings, running_name ? std::optional<std::string_view>(running_name) : std::nullopt);
  const Result<std::vector<menu::LinuxMenuAction>> actions = menu::linux_menu_actions(model.menu);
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
  bar->model = menu_model(model.menu);
  bar->about = std::move(model.about);
  return bar;
}

void install_menu_bar(AppHandle& app) {
  Backend& backend = backend_of(app);
  const MenuBar& bar = *backend.menu_bar;
  for (const menu::LinuxMenuAction& action : bar.actions) {
    if (action.linux_action.scope == menu::ActionScope::application) {
      add_action(G_ACTION_MAP(backend.application), app, action, std::nullopt);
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

void add_window_menu_actions(const AppHandle& app, GtkWindow* window, const std::string& label) {
  for (const menu::LinuxMenuAction& action : backend_of(app).menu_bar->actions) {
    if (action.linux_action.scope == menu::ActionScope::window) {
      add_action(G_ACTION_MAP(window), app, action, label);
    }
  }
}

}  // namespace kestrova::shell
