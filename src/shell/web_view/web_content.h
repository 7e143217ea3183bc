// What the web view answers when a page asks for something that needs the
// host: a file chooser, a permission (its dialogs: page_dialogs.h). Plain
// decisions; the platform backend applies them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/url.h"

namespace kestrova::shell {

// Decides a navigation of a window's web view: true loads it, false cancels.
using NavigationHandler = std::function<bool(const core::Url&)>;

// A window's web view committed a new page (started) or finished loading it.
enum class PageLoadPhase { started, finished };
struct PageLoadProgress {
  std::string label;
  PageLoadPhase phase = PageLoadPhase::started;
  core::Url url;
};

// Whether a navigation the web view submits goes ahead. An address the URL
// parser rejects is refused and goes nowhere else, so that no disagreement
// between our parser and the engine's becomes a way around the window's
// rule; every other address goes to the window's handler, and a window
// without one loads it.
bool decide_navigation(std::string_view address, const NavigationHandler& handler);

// What becomes of a response to a navigation the web view allowed. One the
// engine can show is shown, even one marked as an attachment; one it cannot
// show is never saved anywhere: the load fails and the page before it stays.
enum class ResponseAnswer { show, fail_load };
ResponseAnswer response_answer(bool engine_can_show);

// How the portal's web view is set up; fixed, never changed while it lives.
// Site data is kept by the web context; the engine's own user
// agent and background stay as they are, its context menu less what cannot
// work here (context_menu.h), and pages cannot zoom.
struct WebViewSettings {
  bool javascript = true;
  bool media_needs_user_gesture = false;
  bool element_full_screen = true;
  bool tab_focuses_links = true;
  bool back_forward_gestures = false;
  bool developer_extras = false;  // no inspector
  bool media_capture = true;      // getUserMedia, granted below
  bool peer_connections = true;   // WebRTC, as the system web view has it
};
inline constexpr WebViewSettings PortalWebViewSettings{};

// A file input's chooser: files can always be chosen; several only for a
// multiple input, folders only for a directory-upload input. No file-type
// filter: the input's accept attribute does not restrict the choice.
struct FileChooserOptions {
  bool choose_files = true;
  bool multiple = false;
  bool folders = false;
  bool filter_by_type = false;
  friend bool operator==(const FileChooserOptions&, const FileChooserOptions&) = default;
};
FileChooserOptions file_chooser_options(bool input_allows_multiple, bool input_allows_directories);

// Camera and microphone are granted to every page, with no prompt; every
// other permission (screen capture included) keeps the engine's own answer.
enum class PermissionKind { camera, microphone, camera_and_microphone, screen_capture, other };
enum class PermissionAnswer { grant, engine_default };
PermissionAnswer permission_answer(PermissionKind kind);

// Turns the engine's load notices into page-load progress: `started` when a
// page is committed, `finished` when it finished loading without failing.
class PageLoadTracker {
 public:
  PageLoadPhase committed();
  void failed();
  std::optional<PageLoadPhase> finished();

 private:
  bool committed_ = false;
  bool failed_ = false;
};

}  // namespace kestrova::shell
