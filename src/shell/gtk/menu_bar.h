// The application's menu bar: the menu model rendered as a GMenuModel that
// every GtkApplicationWindow shows, the actions its items call and their
// keyboard accelerators.
#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "shell/gtk/backend.h"

namespace kestrova::shell {

// Builds the menu bar from the settings. Start-up stops when this fails.
Result<std::shared_ptr<MenuBar>> build_menu_bar(const settings::AppSettings& settings);

// Installs the built menu bar, its application actions and the accelerators
// of every item on the application. Runs once, in the primary instance,
// before any window exists.
void install_menu_bar(AppHandle& app);

// Gives the window `label` the actions its menu items call.
void add_window_menu_actions(const AppHandle& app, GtkWindow* window, const std::string& label);

}  // namespace kestrova::shell
