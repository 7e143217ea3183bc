// The application's menu bar: the neutral menu model as NSMenus.
#pragma once

#import <AppKit/AppKit.h>

#include <optional>
#include <string>

#include "core/result.h"
#include "menu/app_menu.h"
#include "shell/app/app.h"
#include "shell/platform.h"

namespace kestrova::shell::mac {

// The running application's name as the system reports it (from the
// bundle), which the About, Hide and Quit titles carry; nothing when it
// reports none.
std::optional<std::string> running_application_name();

// The standard action that runs `command` along the responder chain, as
// the Edit menu's item for it sends it.
SEL editing_selector(EditingCommand command);

// Makes the NSMenus of `model` and installs them on the shared application:
// the menu bar as its main menu, then the Window submenu as its windows
// menu and the Help submenu as its help menu. Every menu enables its items
// itself (all of them, always), and the Services item carries the system's
// Services menu. Each item sends its standard action along the responder
// chain, except About, which the shell carries out for `app`. Fails,
// installing nothing, when the model does not have the submenus
// build_app_menu makes. On the main thread only.
Status install_menu_bar(const menu::AppMenu& model, const AppHandle& app);

}  // namespace kestrova::shell::mac
