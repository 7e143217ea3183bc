// The GTK 3 + WebKitGTK backend's state behind the application handle.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/app.h"
#include "shell/platform.h"

namespace kestrova::shell {

struct MenuBar;
class DesktopAppearance;

struct Backend final : Platform {
  GtkApplication* application = nullptr;
  // Made before any web view, so the sandbox, the stores and the schemes
  // apply to all.
  WebKitWebContext* web_context = nullptr;
  // Built with the application, installed when it starts up.
  std::shared_ptr<MenuBar> menu_bar;
  // Keeps GTK's dark variant on the desktop's preference.
  std::shared_ptr<DesktopAppearance> appearance;

  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  ~Backend() override;

  std::shared_ptr<NativeWindow> make_window(const AppHandle& app, const WindowSpec& window_spec,
                                            std::shared_ptr<WebView> web_view) override;
  int run_loop() override;
  void quit() override;
  void show_about() override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<Point> cursor_position() const override;
};

Backend& backend_of(const AppHandle& app);

// A window of the application and the web view in it.
struct WindowPeer final : NativeWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  // Above the web view, hidden while it shows no notice.
  GtkInfoBar* notice_bar = nullptr;

  void present() override;
  void close() override;
  void destroy() override;
  void minimize() override;
  void toggle_maximized() override;
  void toggle_full_screen() override;
  WindowInfo info() const override;
  Status start_dragging() override;
  void show_notice(const WindowNotice& notice, std::function<void()> closed) override;
};

// The window labelled `label`, or nullptr.
WindowPeer* find_window(const AppHandle& app, std::string_view label);

// `area`, in GDK's logical units, in physical pixels at `scale`.
Rect physical(const GdkRectangle& area, int scale);

// The monitor as the page host describes it.
MonitorInfo monitor_info(GdkMonitor* monitor);

// A NULL-terminated array of `list`'s texts, as GTK and WebKit take string
// lists, for as long as `list` lives.
std::vector<const gchar*> text_array(const std::vector<std::string>& list);

}  // namespace kestrova::shell
