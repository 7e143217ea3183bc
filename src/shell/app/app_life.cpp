/*
 * Passes the application's life on to one run-event handler, with the launch flag and the window
 * registry as shared state. The flag splits activations: the first runs setup and sends Ready,
 * later ones send Reopen. A window leaves the registry before the handler hears it is gone, and an
 * empty registry then leads to the question of exit.
 */
#include "shell/app/app_life.h"

#include "core/report.h"
#include "menu/activation.h"
#include "shell/app/app_state.h"

namespace kestrova::shell {
namespace {

// Takes the event by value, so what the handler writes into it is lost; window_destroyed calls
// deliver itself to read an answer back.
void deliver_event(AppHandle& app, RunEvent event) { deliver(app, event); }

void second_launch(AppHandle& app) {
  auto& windows = app.internals().windows;
  // Read once, before the handler can open or close windows, so the event and the menu's decision
  // rest on the same answer.
  const bool window_exists = !windows.empty();
  deliver_event(app, run_event::Reopen{.has_visible_windows = window_exists});
  if (menu::on_second_launch(window_exists) == menu::SecondLaunchAction::present_existing) {
    for (const auto& window : windows.windows()) window->present();
  }
}

}  // namespace

void deliver(AppHandle& app, RunEvent& event) {
  if (auto& handler = app.internals().handler) handler(app, event);
}

void activated(AppHandle& app) {
  auto& state = app.internals();
  if (state.launched) return second_launch(app);
  // Set before setup runs: an activation arriving meanwhile counts as a second launch and cannot
  // run setup again.
  state.launched = true;
  if (state.setup) {
    if (auto done = state.setup(app); !done) {
      core::fatal("Failed to setup app: error encountered during setup hook: " + done.error().message);
    }
  }
  deliver_event(app, run_event::Ready{});
}

bool reopened(AppHandle& app, bool has_visible_windows) {
  deliver_event(app, run_event::Reopen{.has_visible_windows = has_visible_windows});
  return menu::on_reopen(has_visible_windows).handle_reopen;
}

void opened(AppHandle& app, std::vector<core::Url> urls) {
  deliver_event(app, run_event::Opened{.urls = std::move(urls)});
}

bool window_close_requested(AppHandle& app, std::string_view label) {
  deliver_event(app, run_event::WindowCloseRequested{std::string(label)});
  return true;
}

AfterWindowGone window_destroyed(AppHandle& app, std::string_view label) {
  auto& windows = app.internals().windows;
  // The label is the record's own: keep it past the removal.
  const std::string gone(label);
  windows.remove(gone);
  deliver_event(app, run_event::WindowDestroyed{gone});
  // Asked after WindowDestroyed was delivered, so a window the handler opened in reply keeps the
  // application going.
  if (!windows.empty()) return AfterWindowGone::carry_on;
  RunEvent event = run_event::ExitRequested{};
  deliver(app, event);
  return std::get<run_event::ExitRequested>(event).prevent ? AfterWindowGone::keep_running : AfterWindowGone::exit;
}

void loop_ended(AppHandle& app) {
  auto& state = app.internals();
  deliver_event(app, run_event::Exit{});
  // Cleared before the windows are destroyed, so that any event they still cause finds no handler.
  state.handler = nullptr;
  for (const auto& window : state.windows.windows()) window->destroy();
}

}  // namespace kestrova::shell
