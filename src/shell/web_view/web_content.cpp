#include "shell/web_view/web_content.h"

namespace kestrova::shell {

bool decide_navigation(std::string_view address, const NavigationHandler& handler) {
  const auto url = core::parse_url(address);
  if (!url) return false;
  return !handler || handler(*url);
}

ResponseAnswer response_answer(bool engine_can_show) {
  return engine_can_show ? ResponseAnswer::show : ResponseAnswer::fail_load;
}

FileChooserOptions file_chooser_options(bool input_allows_multiple, bool input_allows_directories) {
  return {.choose_files = true,
          .multiple = input_allows_multiple,
          .folders = input_allows_directories,
          .filter_by_type = false};
}

PermissionAnswer permission_answer(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::camera:
    case PermissionKind::microphone:
    case PermissionKind::camera_and_microphone: return PermissionAnswer::grant;
    case PermissionKind::screen_capture:
    case PermissionKind::other: return PermissionAnswer::engine_default;
  }
  return PermissionAnswer::engine_default;
}

PageLoadPhase PageLoadTracker::committed() {
  committed_ = true;
  failed_ = false;
  return PageLoadPhase::started;
}

void PageLoadTracker::failed() { failed_ = true; }

std::optional<PageLoadPhase> PageLoadTracker::finished() {
  const bool reported = committed_ && !failed_;
  committed_ = false;
  failed_ = false;
  if (!reported) return std::nullopt;
  return PageLoadPhase::finished;
}

}  // namespace kestrova::shell
