/*
 * Builds the menu bar's data from the settings and routes a chosen item to whatever can carry it
 * out. perform_menu_action tries the targets in a fixed order: first the application, which needs
 * no window, then the page of the labelled window, then that window itself. editing_command makes
 * the choice between the last two.
 */
#include "shell/app/app_menu_bar.h"

#include "shell/app/app_life.h"
#include "shell/app/app_state.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell {

using menu::MenuAction;

MenuBarModel menu_bar_model(const settings::AppSettings& settings, std::optional<std::string_view> running_app_name) {
  MenuBarModel model{.menu = menu::build_app_menu(
                         settings.product_name, settings.version,
                         settings.copyright ? std::optional<std::string_view>(*settings.copyright) : std::nullopt,
                         /*publisher=*/std::nullopt, running_app_name)};
  // The About details travel inside the menu item that shows them, so they are copied out here.
  // Without such an item `about` keeps its defaults; with several, the last one wins.
  for (const auto& submenu : model.menu.submenus) {
    for (const auto& item : submenu.items) {
      if (item.about) model.about = *item.about;
    }
  }
  return model;
}

// An empty result also tells perform_menu_action that the action is meant for the window rather
// than the page.
std::optional<EditingCommand> editing_command(MenuAction action) {
  switch (action) {
    case MenuAction::undo: return EditingCommand::undo;
    case MenuAction::redo: return EditingCommand::redo;
    case MenuAction::cut: return EditingCommand::cut;
    case MenuAction::copy: return EditingCommand::copy;
    case MenuAction::paste: return EditingCommand::paste;
    case MenuAction::select_all: return EditingCommand::select_all;
    default: return std::nullopt;
  }
}

void perform_menu_action(AppHandle& app, MenuAction action, std::optional<std::string_view> window_label) {
  auto& state = app.internals();
  switch (action) {
    case MenuAction::about: return state.platform->show_about();
    case MenuAction::hide:
      for (const auto& window : state.windows.windows()) window->minimize();
      return;
    case MenuAction::terminate: return quit_requested(app);
    default: break;
  }
  // Everything below acts on one window, so without a label the choice is dropped silently.
  if (!window_label) return;
  if (const auto command = editing_command(action)) {
    // Whatever has focus in the page takes it; with nothing to act on, the
    // command does nothing.
    const auto web_view = state.windows.web_view(*window_label);
    if (web_view && web_view->native()) web_view->native()->run_editing_command(*command);
    return;
  }
  // Held here: closing may forget the window.
  const auto window = state.windows.window(*window_label);
  if (!window) return;
  // Only window actions get this far; an action that no switch knows ends here without effect.
  switch (action) {
    case MenuAction::perform_close: return window->close();
    case MenuAction::toggle_full_screen: return window->toggle_full_screen();
    case MenuAction::perform_miniaturize: return window->minimize();
    case MenuAction::perform_zoom: return window->toggle_maximized();
    default: return;
  }
}

}  // namespace kestrova::shell
