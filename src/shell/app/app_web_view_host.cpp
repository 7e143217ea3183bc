#include "shell/app/app_web_view_host.h"

#include "shell/app/app_life.h"
#include "shell/app/app_state.h"

namespace kestrova::shell {

std::optional<NavigationHandler> AppWebViewHost::navigation_handler(std::string_view label) const {
  const auto app = app_.lock();
  const auto* record = app ? app->internals().windows.find(label) : nullptr;
  if (!record) return std::nullopt;
  // A copy: the handler may close the window, and its record with it.
  return record->on_navigation;
}

void AppWebViewHost::page_load(const PageLoadProgress& progress) {
  auto app = app_.lock();
  if (!app) return;
  const auto& handler = app->internals().page_load;
  if (handler) handler(*app, progress);
}

// Through the hook that is set when they are told, so that whoever replaces
// it hears them.
void AppWebViewHost::emit_to_pages(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  const auto app = app_.lock();
  if (!app) return;
  if (const auto& emit = app->internals().emit_to_pages) emit(label, event, payload);
}

void AppWebViewHost::close_agreed(std::string_view label) {
  if (auto app = app_.lock()) window_close_agreed(*app, label);
}

void AppWebViewHost::close_refused(std::string_view label) {
  if (auto app = app_.lock()) window_close_refused(*app, label);
}

}  // namespace kestrova::shell
