// The application's menu bar: its model from the settings, and what its
// items do where the toolkit sends them to the application instead of along
// a responder chain (GTK's actions; AppKit's standard actions need none).
#pragma once

#include <optional>
#include <string_view>

#include "menu/app_menu.h"
#include "settings/app_settings.h"
#include "shell/app/app.h"
#include "shell/platform.h"

namespace kestrova::shell {

struct MenuBarModel {
  menu::AppMenu menu;
  // What the About item shows.
  menu::AboutPanelInfo about;
};

// The menu bar of the settings' product name, version and copyright (they
// name no publisher), titled with the name the desktop reports for the
// running application.
MenuBarModel menu_bar_model(const settings::AppSettings& settings, std::optional<std::string_view> running_app_name);

// The editing command an Edit item runs in the web view, if it is one.
std::optional<EditingCommand> editing_command(menu::MenuAction action);

// Carries out the action of a menu item chosen in the window `window_label`
// (nothing: no window). About shows the About panel, Hide minimises every
// window (as near as a desktop without hidden applications comes), Quit
// asks the pages and ends the loop (quit_requested). The others act on the
// window and its web view: Close Window as its close button does, Zoom
// maximises or restores it, the Edit items run in the page.
void perform_menu_action(AppHandle& app, menu::MenuAction action, std::optional<std::string_view> window_label);

}  // namespace kestrova::shell
