// The application menu bar as plain data. A toolkit renderer walks AppMenu
// and turns each entry into a native item; nothing here knows a toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace kestrova::menu {

enum class StandardItemKind {
  about,
  services,
  hide,
  hide_others,
  quit,
  close_window,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  toggle_full_screen,
  minimize,
  zoom,
  separator,
};

// The standard action an item triggers; `none` for items that only hold a
// system-provided submenu (Services) and for separators.
enum class MenuAction {
  about,
  none,
  hide,
  hide_other_applications,
  terminate,
  perform_close,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  toggle_full_screen,
  perform_miniaturize,
  perform_zoom,
};

// Modifier keys held with an item's key equivalent, named as on macOS.
struct Modifiers {
  bool command = false;
  bool shift = false;
  bool option = false;
  bool control = false;

  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// What the About panel shows. Absent fields are left to the panel's own
// defaults.
struct AboutPanelInfo {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> build_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  // True when the panel shows the application's window icon.
  bool icon = false;

  friend bool operator==(const AboutPanelInfo&, const AboutPanelInfo&) = default;
};

struct StandardMenuItem {
  StandardItemKind kind = StandardItemKind::separator;
  std::string title;            // as shown: mnemonic markers already removed
  std::string key_equivalent;   // one lower-case character, or empty
  Modifiers modifiers;
  MenuAction action = MenuAction::none;
  bool enabled = true;
  std::optional<AboutPanelInfo> about;  // only on the About item
};

struct Submenu {
  std::string title;  // as shown
  bool enabled = true;
  std::vector<StandardMenuItem> items;
};

// The submenus in menu-bar order: the application's own (titled with the
// product name), File, Edit, View, Window, Help.
struct AppMenu {
  std::vector<Submenu> submenus;
};

// Turns a title with "&" mnemonic markers into the text shown: "&&" becomes
// "&", every other "&" (a trailing one too) is dropped.
std::string strip_mnemonics(std::string_view marked_title);

// The marked title of an item that names the running application, e.g.
// "About" + "Tom & Jerry" -> "About Tom && Jerry". The name is trimmed of
// Unicode white space; an absent or blank name gives `word` alone.
std::string app_named_title(std::string_view word, std::optional<std::string_view> running_app_name);

AppMenu build_app_menu(std::string_view product_name,
                       std::string_view version,
                       std::optional<std::string_view> copyright,
                       std::optional<std::string_view> publisher,
                       std::optional<std::string_view> running_app_name);

// --- What the Linux menu bar shows ---

// Services and Hide Others have no meaning on Linux desktops; the model
// keeps them, the Linux menu bar leaves them out.
bool shown_on_linux(StandardItemKind kind);

// A key binding in the text form gtk_accelerator_parse reads.
struct LinuxAccelerator {
  std::string text;  // e.g. "<Control>q", "<Control><Shift>z", "F11"

  friend bool operator==(const LinuxAccelerator&, const LinuxAccelerator&) = default;
};

// Command becomes Control; Toggle Full Screen becomes F11, the usual Linux
// binding. Absent for items without a key and for items Linux does not show.
std::optional<LinuxAccelerator> linux_accelerator(const StandardMenuItem& item);

// Which action map a Linux menu item's action lives in: the application's,
// or that of the window the menu bar is shown in.
enum class ActionScope { application, window };

struct LinuxAction {
  ActionScope scope = ActionScope::application;
  std::string_view name;

  // The name a menu model refers to it by, e.g. "app.quit", "win.undo".
  std::string detailed_name() const;

  friend bool operator==(const LinuxAction&, const LinuxAction&) = default;
};

// The action behind a shown item: the window's actions act on that window
// and its web view, the application's on the whole application. Absent for
// `none` and for actions Linux shows no item for.
std::optional<LinuxAction> linux_action(MenuAction action);

// An action the Linux menu bar calls, with the shortcut of its items.
struct LinuxMenuAction {
  MenuAction action = MenuAction::none;
  LinuxAction linux_action;
  std::optional<LinuxAccelerator> accelerator;

  friend bool operator==(const LinuxMenuAction&, const LinuxMenuAction&) = default;
};

// The actions the items shown on Linux call, each once, in menu order (two
// items may share one, as both Close Window items do). Fails when a shown
// item has no action, when the items of one action carry different
// shortcuts, or when one shortcut would belong to two actions.
Result<std::vector<LinuxMenuAction>> linux_menu_actions(const AppMenu& menu);

// A shown title as a GTK menu label, which reads "_" as a mnemonic marker:
// every "_" is doubled so the title shows as given.
std::string linux_label(std::string_view shown_title);

// The items of `submenu` the Linux menu bar shows, in order: hidden items
// dropped, then separators that would lead, trail or follow another
// separator dropped too. Pointers refer into `submenu`.
std::vector<const StandardMenuItem*> linux_items(const Submenu& submenu);

}  // namespace kestrova::menu
