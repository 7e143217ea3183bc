// Looking into the app's GTK window from the test process: its menu bar,
// the items of its menus, its state.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace kestrova::testing {

// The window's menu bar, or nullptr.
GtkWidget* menu_bar_of(GtkWindow* window);

// The children of a menu or menu bar, in order.
std::vector<GtkWidget*> children_of(GtkWidget* shell);

// The item reached by following `path` of labels from the menu bar, or
// nullptr.
GtkMenuItem* menu_item(GtkWindow* window, const std::vector<std::string>& path);

// The mapped top-level window of `type` (one of the app's dialogs), or
// nullptr; more than one fails the test.
GtkWindow* mapped_window_of_type(GType type);

// Whether the display server reports `window` in `state`.
bool has_state(GtkWindow* window, GdkWindowState state);

}  // namespace kestrova::testing
