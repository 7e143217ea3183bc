/*
 * Assembles the application and runs it. Builder collects the parts, and build moves them into one
 * AppState, starts the backend and then runs the extensions' hooks; every copy of an AppHandle
 * refers to that same state. The run functions install the event handler, hand control to the
 * platform's loop and close down through loop_ended.
 */
#include "shell/app/app.h"

#include <cstdlib>

#include "core/report.h"
#include "shell/app/app_bridge.h"
#include "shell/app/app_life.h"
#include "shell/app/app_state.h"
#include "shell/app/app_web_view_host.h"
#include "shell/bridge/page_host.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell {

const settings::AppSettings& AppHandle::settings() const { return *state_->settings; }

const std::vector<Extension>& AppHandle::extensions() const { return state_->extensions; }

void AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value) {
  // A second value of the same type replaces the first, so a pointer got earlier from state() then
  // lasts only while someone else owns the old value.
  state_->managed[type] = std::move(value);
}

void* AppHandle::state_erased(std::type_index type) const {
  const auto found = state_->managed.find(type);
  return found == state_->managed.end() ? nullptr : found->second.get();
}

std::optional<AppHandle> WeakAppHandle::lock() const {
  if (auto state = state_.lock()) return AppHandle(std::move(state));
  return std::nullopt;
}

Status AppHandle::create_window(const WindowSpec& window_spec) {
  auto& windows = internals().windows;
  // Checked before anything is made, so a refused label leaves no window behind.
  if (auto free = windows.can_add(window_spec.label); !free) return free;
  auto web_view = std::make_shared<WebView>(std::make_shared<AppWebViewHost>(*this), bridge_host(*this).weak_from_this(),
                                            window_spec.label, window_spec.start_url);
  auto window = internals().platform->make_window(*this, window_spec, web_view);
  // Recorded before it is shown and loaded, so whatever those steps set off can find the window by
  // its label.
  windows.add({window_spec.label, window_spec.on_navigation, window, web_view});
  // The empty window is on screen and focused before anything loads.
  window->present();
  if (auto* native = web_view->native()) return native->load(window_spec.start_url);
  return Ok{};
}

Status AppHandle::show_notice(std::string_view label, const WindowNotice& notice, std::function<void()> closed) {
  const auto window = internals().windows.window(label);
  if (!window) return window_not_found(label);
  window->show_notice(notice, std::move(closed));
  return Ok{};
}

int App::run_until_exit(RunEventHandler handler) {
  // Must be in place before the loop starts, because Ready is delivered from within it.
  handle_.internals().handler = std::move(handler);
  const int status = handle_.internals().platform->run_loop();
  loop_ended(handle_);
  return status;
}

// std::exit does not unwind the stack, so locals of the callers are not destroyed; closing down
// has to happen inside run_until_exit.
void App::run(RunEventHandler handler) { std::exit(run_until_exit(std::move(handler))); }

namespace {

InvokeKey make_invoke_key() {
  auto key = InvokeKey::generate();
  if (!key) core::fatal("unable to make the page request key: " + key.error().message);
  return *key;
}

}  // namespace

Builder::Builder() : invoke_key_(make_invoke_key()) {}

Builder& Builder::register_extension(Extension extension) {
  extensions_.push_back(std::move(extension));
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::on_page_load(PageLoadHandler handler) {
  page_load_ = std::move(handler);
  return *this;
}

Builder& Builder::commands(CommandTable commands) {
  commands_ = std::move(commands);
  return *this;
}

Result<App> Builder::build(const settings::AppSettings& settings) {
  auto state = std::make_shared<AppState>();
  // Only the address is kept: the settings must outlive the application.
  state->settings = &settings;
  state->extensions = std::move(extensions_);
  state->setup = std::move(setup_);
  state->invoke_key = invoke_key_;
  state->app_commands = std::move(commands_);
  state->page_load = std::move(page_load_);
  AppHandle handle(state);
  // When the backend fails to start, no extension hook has run, but the builder's parts are
  // already moved out, so it cannot simply build again.
  if (auto started = start_backend(handle); !started) return started.error();
  for (const auto& extension : state->extensions) {
    if (extension.on_build) extension.on_build(handle);
  }
  return App(handle);
}

}  // namespace kestrova::shell
