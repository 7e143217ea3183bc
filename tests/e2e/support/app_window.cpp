#include "support/app_window.h"

#include <gtest/gtest.h>

namespace kestrova::testing {
namespace {

void find_menu_bar(GtkWidget* widget, gpointer found) {
  auto& menu_bar = *static_cast<GtkWidget**>(found);
  // The walk cannot be stopped, so the first bar found makes the remaining calls do nothing.
  if (menu_bar) return;
  if (GTK_IS_MENU_BAR(widget)) {
    menu_bar = widget;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), find_menu_bar, found);
  }
}

}  // namespace

GtkWindow* mapped_window_of_type(GType type) {
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
      EXPECT_EQ(found, nullptr) << "more than one " << g_type_name(type);
      found = GTK_WINDOW(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

GtkWidget* menu_bar_of(GtkWindow* window) {
  GtkWidget* menu_bar = nullptr;
  gtk_container_forall(GTK_CONTAINER(window), find_menu_bar, &menu_bar);
  return menu_bar;
}

std::vector<GtkWidget*> children_of(GtkWidget* shell) {
  std::vector<GtkWidget*> children;
  GList* list = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* l = list; l; l = l->next) children.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return children;
}

GtkMenuItem* menu_item(GtkWindow* window, const std::vector<std::string>& path) {
  GtkWidget* shell = menu_bar_of(window);
  GtkMenuItem* found = nullptr;
  for (const std::string& label : path) {
    if (!shell) return nullptr;
    found = nullptr;
    for (GtkWidget* child : children_of(shell)) {
      if (GTK_IS_MENU_ITEM(child) && !GTK_IS_SEPARATOR_MENU_ITEM(child) &&
          g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(child)), label.c_str()) == 0) {
        found = GTK_MENU_ITEM(child);
      }
    }
    if (!found) return nullptr;
    // Null for an item without a submenu: that is fine for the last label, but any further label
    // then gives nullptr.
    shell = gtk_menu_item_get_submenu(found);
  }
  return found;
}

bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  // A window not yet realized has no surface and counts as not in the state.
  return surface && (gdk_window_get_state(surface) & state);
}

}  // namespace kestrova::testing
