// The platform-neutral shell the application is assembled on: a builder with
// extensions and a setup step, the application handle, windows and run events.
// platform.h says what a platform backend adds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/url.h"
#include "settings/app_settings.h"
#include "shell/bridge/command.h"
#include "shell/bridge/invoke_key.h"
#include "shell/platform.h"
#include "shell/web_view/web_content.h"

namespace kestrova::shell {

class AppHandle;

using PageLoadHandler = std::function<void(AppHandle&, const PageLoadProgress&)>;

struct WindowSpec {
  std::string label;
  core::Url start_url;
  std::string title;
  Size inner_size;
  Size min_inner_size;
  std::optional<Size> max_inner_size;
  bool centred = false;
  NavigationHandler on_navigation;
};

// Events of the run loop, all delivered on the main thread.
namespace run_event {
struct Ready {};
struct WindowCloseRequested {
  std::string label;
};
struct WindowDestroyed {
  std::string label;
};
// Raised when the last window is gone; setting `prevent` keeps the loop running.
struct ExitRequested {
  std::optional<int> code;
  bool prevent = false;
};
struct Exit {};
struct Reopen {
  bool has_visible_windows = false;
};
struct Opened {
  std::vector<core::Url> urls;
};
}  // namespace run_event

using RunEvent = std::variant<run_event::Ready, run_event::WindowCloseRequested,
                              run_event::WindowDestroyed, run_event::ExitRequested, run_event::Exit,
                              run_event::Reopen, run_event::Opened>;
using RunEventHandler = std::function<void(AppHandle&, RunEvent&)>;

// Runs once on the main thread when the loop reports ready.
using SetupStep = std::function<Status(AppHandle&)>;

// A named part of the application: its page script reaches every page, and
// its start-up routine runs when the application is built.
struct Extension {
  std::string name;
  std::string page_script;
  std::function<void(AppHandle&)> on_build;
  // The commands behind page request keys "plugin:<name>|<command>".
  CommandTable commands;
};

struct AppState;

// A cheap, copyable reference to the running application.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  const settings::AppSettings& settings() const;
  const std::vector<Extension>& extensions() const;

  // Keeps `value` for the life of the application, found again by its type.
  template <class T>
  T& manage(std::shared_ptr<T> value) {
    manage_erased(typeid(T), value);
    return *value;
  }
  // The value managed under type T, or nullptr.
  template <class T>
  T* state() const {
    return static_cast<T*>(state_erased(typeid(T)));
  }

  // Creates a window with its web view at once, on the main thread: it is
  // shown and focused, then its web view starts loading the start URL.
  // Labels are unique. Fails, the window made, when the engine cannot take
  // the start URL.
  Status create_window(const WindowSpec& window_spec);
  // Shows `notice` in the window `label` (NativeWindow::show_notice), which
  // tells `closed` when it has gone. Fails when there is no such window.
  Status show_notice(std::string_view label, const WindowNotice& notice, std::function<void()> closed);

  AppState& internals() const { return *state_; }

 private:
  friend class WeakAppHandle;
  void manage_erased(std::type_index type, std::shared_ptr<void> value);
  void* state_erased(std::type_index type) const;

  std::shared_ptr<AppState> state_;
};

// A reference to the application that does not keep it alive, for
// callbacks that the application's own objects hold.
class WeakAppHandle {
 public:
  explicit WeakAppHandle(const AppHandle& app) : state_(app.state_) {}
  // The application, unless it has ended.
  std::optional<AppHandle> lock() const;

 private:
  std::weak_ptr<AppState> state_;
};

class App {
 public:
  explicit App(AppHandle handle) : handle_(std::move(handle)) {}
  AppHandle& handle() { return handle_; }

  // Runs the loop until the application ends and returns its exit status.
  // The process ends through run(); tests use this to check after.
  int run_until_exit(RunEventHandler handler);
  [[noreturn]] void run(RunEventHandler handler);

 private:
  AppHandle handle_;
};

class Builder {
 public:
  // Makes this launch's key for page requests; start-up stops when the
  // system gives no entropy for it.
  Builder();
  Builder& register_extension(Extension extension);
  Builder& setup(SetupStep step);
  // Told of every page load in every window, on the main thread.
  Builder& on_page_load(PageLoadHandler handler);
  // Creates the event loop and the application state, then runs each
  // extension's start-up routine in registration order.
  Result<App> build(const settings::AppSettings& settings);
  // The application's own commands, behind page request keys without the
  // "plugin:" prefix. This application defines none.
  Builder& commands(CommandTable commands);

 private:
  InvokeKey invoke_key_;
  CommandTable commands_;
  std::vector<Extension> extensions_;
  SetupStep setup_;
  PageLoadHandler page_load_;
};

}  // namespace kestrova::shell
