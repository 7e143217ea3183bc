/*
 * Turns platform callbacks into run events and keeps track of pages that were asked whether they
 * may be left. Two records carry this: `closing` holds windows asked to close one by one, and
 * `quit_waits_on` holds the pages a pending Quit still needs. Agreements and destroyed windows
 * shrink the second until settle_quit ends the loop, while a refusal discards it.
 */
#include "shell/app/app_life.h"

#include <set>
#include <string>

#include "core/report.h"
#include "menu/activation.h"
#include "shell/app/app_state.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell {
namespace {

void deliver_event(AppHandle& app, RunEvent event) { deliver(app, event); }

// Whether `label` was in `labels`, which it no longer is.
bool take(std::set<std::string, std::less<>>& labels, std::string_view label) {
  const auto found = labels.find(label);
  if (found == labels.end()) return false;
  labels.erase(found);
  return true;
}

void forget_for_quit(AppState& state, std::string_view label) {
  if (state.quit_waits_on) take(*state.quit_waits_on, label);
}

// Ends the loop once no page the Quit waits on is left.
void settle_quit(AppHandle& app) {
  auto& state = app.internals();
  // Unset means no Quit is pending; set but empty means every page has agreed.
  if (!state.quit_waits_on || !state.quit_waits_on->empty()) return;
  // Cleared before quit() so that a later call finds no Quit pending and does not end the loop
  // twice.
  state.quit_waits_on.reset();
  state.platform->quit();
}

void second_launch(AppHandle& app) {
  auto& windows = app.internals().windows;
  // Read before Reopen is delivered, so windows the handler opens or closes do not change the
  // choice below.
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
  // Set before the setup step, so an activation that arrives during setup does not run it again.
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
  const auto web_view = app.internals().windows.web_view(label);
  // With no web view there is no page to ask, so the window closes at once.
  if (!web_view || web_view->close_requested()) return true;
  app.internals().closing.emplace(label);
  return false;
}

void quit_requested(AppHandle& app) {
  auto& state = app.internals();
  std::set<std::string, std::less<>> waiting;
  for (const auto& label : state.windows.labels()) {
    const auto web_view = state.windows.web_view(label);
    // Only pages that still have to answer are kept. With three windows of which two may close at
    // once, the set holds one label; with no windows it is empty and settle_quit ends the loop
    // straight away.
    if (web_view && !web_view->close_requested()) waiting.insert(label);
  }
  state.quit_waits_on = std::move(waiting);
  settle_quit(app);
}

void window_close_agreed(AppHandle& app, std::string_view label) {
  auto& state = app.internals();
  // Taken even during a Quit, so the mark cannot outlast this answer. In a Quit the window is not
  // destroyed here; loop_ended does that once the loop has stopped.
  const bool asked_to_close = take(state.closing, label);
  if (state.quit_waits_on) {
    forget_for_quit(state, label);
    return settle_quit(app);
  }
  // An answer to a Quit called off since closes nothing.
  if (!asked_to_close) return;
  if (const auto window = state.windows.window(label)) window->destroy();
}

void window_close_refused(AppHandle& app, std::string_view label) {
  auto& state = app.internals();
  take(state.closing, label);
  // One refusal drops the whole set, so agreements that come in later from other pages no longer
  // count towards a Quit.
  state.quit_waits_on.reset();
}

AfterWindowGone window_destroyed(AppHandle& app, std::string_view label) {
  auto& windows = app.internals().windows;
  // The label is the record's own: keep it past the removal.
  const std::string gone(label);
  windows.remove(gone);
  take(app.internals().closing, gone);
  deliver_event(app, run_event::WindowDestroyed{gone});
  // A Quit waits on no page that has gone.
  forget_for_quit(app.internals(), gone);
  if (!windows.empty()) {
    // The window that went may have been the last one the Quit waited on.
    settle_quit(app);
    return AfterWindowGone::carry_on;
  }
  // With no window left the Quit is moot, and the handler's answer to ExitRequested decides alone.
  app.internals().quit_waits_on.reset();
  RunEvent event = run_event::ExitRequested{};
  deliver(app, event);
  // The handler works on this same event, so its `prevent` can be read back; it must leave an
  // ExitRequested in place, or std::get throws.
  return std::get<run_event::ExitRequested>(event).prevent ? AfterWindowGone::keep_running : AfterWindowGone::exit;
}

void loop_ended(AppHandle& app) {
  auto& state = app.internals();
  deliver_event(app, run_event::Exit{});
  // Cleared before the windows go, so their destruction reaches no handler.
  state.handler = nullptr;
  for (const auto& window : state.windows.windows()) window->destroy();
}

}  // namespace kestrova::shell
