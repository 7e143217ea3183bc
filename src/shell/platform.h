// What the shell asks of a platform backend (shell/gtk, shell/mac). The shell
// decides what happens; a backend only translates: each toolkit callback
// becomes one call into the shell and the shell's answer one toolkit call.
//
// A backend provides:
//  - start_backend (app/app_state.h), which makes the event loop, the web
//    engine's context and the menu bar and sets AppState::platform;
//  - on_main_thread and start_timer, below;
//  - a Platform, and a NativeWindow and NativeWebView for each window and its
//    web view, made by Platform::make_window.
// A backend calls:
//  - app/app_life.h when the application or a window changes state;
//  - app/app_menu_bar.h for its menu bar's model and, where the toolkit sends
//    menu items to the application rather than along a responder chain,
//    perform_menu_action;
//  - the shell::WebView (web_view/web_view.h) it keeps with each native web view, for
//    everything that web view's engine asks, including the requests of the
//    shell's URL schemes, which it finishes through a SchemeTask.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.h"
#include "core/result.h"
#include "core/url.h"

namespace kestrova::shell {

class AppHandle;
class WebView;
struct WindowSpec;

// Sizes and positions; in physical pixels where a comment says so, else in
// the toolkit's logical units.
struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A monitor; rectangles in physical pixels on the virtual screen, origin top left.
struct MonitorInfo {
  std::optional<std::string> name;
  Rect area;
  Rect work_area;
  double scale_factor = 1;
  bool primary = false;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

enum class Theme { light, dark };

// A window and its web view as they are now; rectangles in physical pixels.
struct WindowInfo {
  std::string title;
  // What the window draws, on the virtual screen: its web view and the bars
  // above it, and a title bar where the desktop leaves that to the window.
  Rect surface;
  // The whole window with the frame the desktop draws around it.
  Rect outer;
  // Relative to the surface.
  Rect web_view;
  double scale_factor = 1;
  bool focused = false;
  bool visible = false;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool resizable = false;
  bool decorated = false;
  bool closable = false;
  bool minimizable = false;
  bool maximizable = false;
  bool always_on_top = false;
  bool enabled = false;
  Theme theme = Theme::light;
  std::optional<MonitorInfo> monitor;
};

// Backend: runs `task` on the main thread, where toolkit and engine must be
// used: at once when called there, else soon from the event loop. Safe from
// any thread.
void on_main_thread(std::function<void()> task);

// A task waiting for its time, which never runs once this is gone. Main
// thread only.
class Timer {
 public:
  virtual ~Timer() = default;
};

// Backend: runs `task` once on the main thread when `delay` has passed,
// unless the Timer is dropped first; dropping it while the task runs is
// safe. Main thread only.
[[nodiscard]] std::unique_ptr<Timer> start_timer(std::chrono::milliseconds delay, std::function<void()> task);

// The editing commands of the Edit menu, run in a web view.
enum class EditingCommand { undo, redo, cut, copy, paste, select_all };

// A short notice a window shows above its web view, in the system's own
// words.
struct WindowNotice {
  std::string text;
  // Shown after the text as text the user can select and copy (an address).
  std::string detail;
  // It closes by itself once this has passed, unless the user closed it.
  std::chrono::milliseconds close_after{0};
  friend bool operator==(const WindowNotice&, const WindowNotice&) = default;
};

// What a notice's close button is called, for a toolkit that names none of
// its own.
inline constexpr std::string_view NoticeCloseName = "Close";

// One window as the backend made it. Main thread only.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // Shows the window, brings it to the front and gives it the focus.
  virtual void present() = 0;
  // Asks the window to close, as its close button does.
  virtual void close() = 0;
  // Destroys the window at once, asking nothing.
  virtual void destroy() = 0;
  virtual void minimize() = 0;
  // Maximises (zooms) the window, or restores it when it is.
  virtual void toggle_maximized() = 0;
  virtual void toggle_full_screen() = 0;

  // The window and its web view as they are now.
  virtual WindowInfo info() const = 0;
  // Moves the window with the pointer, as a drag of its title bar does.
  virtual Status start_dragging() = 0;
  // Shows `notice` above the web view, with a button that closes it, until
  // the user closes it or its time has passed; then tells `closed`, once,
  // unless the window went first. A notice shown before is closed first.
  virtual void show_notice(const WindowNotice& notice, std::function<void()> closed) = 0;
};

using PrintDone = std::function<void(Status)>;

// One web view as the backend made it. Main thread only.
class NativeWebView {
 public:
  virtual ~NativeWebView() = default;

  // Both fail when the engine cannot take the address (AppKit's URL type
  // refuses some), and nothing is loaded.
  virtual Status load(const core::Url& url) = 0;
  // Shows the shell's own `html` as the page at `address`. The engine may
  // show it without asking the window's navigation rule (WebKitGTK does), so
  // the shell passes only an address that rule allows: the start page.
  virtual Status load_html(const std::string& html, const core::Url& address) = 0;
  // Runs `script` in the page the web view shows.
  virtual void run_script(std::string script) = 0;
  virtual void run_editing_command(EditingCommand command) = 0;
  // Shows the print dialog for the page; `done` hears when it closed, or why
  // it could not be shown.
  virtual void print(PrintDone done) = 0;
  // Asks the page whether it may be closed, as leaving it asks (its
  // beforeunload handler may have the user asked first); the engine's yes
  // reaches WebView::page_agreed_to_close later, never before this returns,
  // and a no is the user's answer to that question. False when the engine
  // offers no way to ask: the page may be closed at once.
  virtual bool try_close() = 0;
};

// A request of the web engine on one of the shell's URL schemes, as the
// backend finishes it. The engine keeps a request until it is finished.
// Main thread only; it may be released on any thread.
class SchemeTask {
 public:
  virtual ~SchemeTask() = default;

  virtual void finish(const core::HttpResponse& response) = 0;
  // Finishes the request with a failure, so that the engine lets it go.
  virtual void fail(std::string_view reason) = 0;
};

// The application-wide acts. Main thread only.
class Platform {
 public:
  virtual ~Platform() = default;

  // Makes the window `window_spec` describes, laid out by window_layout, with a web
  // view in it for `web_view`: the backend attaches the web view's
  // NativeWebView to it and keeps it exactly as long as the native web view
  // lives. The window is not shown yet.
  virtual std::shared_ptr<NativeWindow> make_window(const AppHandle& app, const WindowSpec& window_spec,
                                                    std::shared_ptr<WebView> web_view) = 0;

  // Runs the event loop until the application ends; its exit status.
  virtual int run_loop() = 0;
  // Ends the event loop: Quit.
  virtual void quit() = 0;
  // Shows the About panel of the menu bar, only ever one.
  virtual void show_about() = 0;

  virtual std::vector<MonitorInfo> monitors() const = 0;
  // The pointer on the virtual screen, in physical pixels.
  virtual std::optional<Point> cursor_position() const = 0;
};

}  // namespace kestrova::shell
