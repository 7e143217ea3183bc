/*
 * Answers page commands by locking the weak application handle afresh on each call and then
 * looking up the window or web view by its label. An application that has gone and a label that is
 * unknown end the same way: queries return an empty result, the window actions return
 * window_not_found, print replies with a failure, and run_script does nothing.
 */
#include "shell/app/app_page_host.h"

#include "shell/app/app_state.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell {

std::vector<std::string> AppPageHost::window_labels() const {
  const auto app = app_.lock();
  return app ? app->internals().windows.labels() : std::vector<std::string>{};
}

std::optional<WindowInfo> AppPageHost::window_info(std::string_view label) const {
  const auto app = app_.lock();
  // A vanished application yields a null window too, so the one check below covers both cases.
  const auto window = app ? app->internals().windows.window(label) : nullptr;
  if (!window) return std::nullopt;
  return window->info();
}

std::vector<MonitorInfo> AppPageHost::monitors() const {
  const auto app = app_.lock();
  return app ? app->internals().platform->monitors() : std::vector<MonitorInfo>{};
}

std::optional<Point> AppPageHost::cursor_position() const {
  const auto app = app_.lock();
  return app ? app->internals().platform->cursor_position() : std::nullopt;
}

Status AppPageHost::toggle_maximize(std::string_view label) {
  const auto app = app_.lock();
  const auto window = app ? app->internals().windows.window(label) : nullptr;
  if (!window) return window_not_found(label);
  window->toggle_maximized();
  return Ok{};
}

Status AppPageHost::start_dragging(std::string_view label) {
  const auto app = app_.lock();
  const auto window = app ? app->internals().windows.window(label) : nullptr;
  if (!window) return window_not_found(label);
  return window->start_dragging();
}

void AppPageHost::print(std::string_view label, Respond respond) {
  const auto app = app_.lock();
  const auto web_view = app ? app->internals().windows.web_view(label) : nullptr;
  // The web view may exist without its native part, which counts as not found. The page still gets
  // its reply on this path.
  if (!web_view || !web_view->native()) {
    return respond(Reply::failure("webview not found: " + std::string(label)));
  }
  // `respond` moves into the callback because the reply depends on the status that the native
  // print reports.
  web_view->native()->print([respond = std::move(respond)](const Status& done) {
    respond(done ? Reply::success(nullptr) : Reply::failure(done.error().message));
  });
}

void AppPageHost::run_script(std::string_view label, std::string script) {
  const auto app = app_.lock();
  const auto web_view = app ? app->internals().windows.web_view(label) : nullptr;
  if (web_view) web_view->run_script(std::move(script));
}

}  // namespace kestrova::shell
