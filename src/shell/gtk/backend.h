// The GTK 3 + WebKitGTK backend's state behind the application handle.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "shell/app.h"

namespace kestrova::shell {

// One window and the web view in it, sharing a label.
struct WindowEntry {
  std::string label;
  // The URL the window was created with; its web view's origin for local content.
  core::Url start_url;
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  NavigationHandler on_navigation;
};

struct MenuBar;
class DesktopAppearance;

struct Backend {
  GtkApplication* application = nullptr;
  // Made before any web view, so the sandbox and the stores apply to all.
  WebKitWebContext* web_context = nullptr;
  // Built with the application, installed when it starts up.
  std::shared_ptr<MenuBar> menu_bar;
  // Keeps GTK's dark variant on the desktop's preference.
  std::shared_ptr<DesktopAppearance> appearance;
  RunEventHandler handler;
  bool launched = false;
  std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows;

  ~Backend();
};

// The window with `label`, or nullptr.
WindowEntry* find_window(AppHandle& app, std::string_view label);

// Delivers `event` to the run-event handler, if one is running.
void deliver(AppHandle& app, RunEvent event);

// `area`, in GDK's logical units, in physical pixels at `scale`.
Rect physical(const GdkRectangle& area, int scale);

// Maximises `window`, or restores it when it is maximised.
void toggle_maximized(GtkWindow* window);

}  // namespace kestrova::shell
