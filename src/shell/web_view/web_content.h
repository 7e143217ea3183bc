// What the web view answers when a page asks for something that needs the
// host: a file chooser, a permission (its dialogs: page_dialogs.h). Plain
// decisions; the platform backend applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url.h"

namespace kestrova::shell {

// Where a navigation the engine submits is to load.
enum class NavigationTarget {
  main_frame,
  subframe,
  // A link, form or window.open asking for a window of its own: never opened.
  new_window,
  // The main frame or a frame inside it: the engine does not say which
  // (WebKitGTK), so the answer may have to wait for the backend to find out
  // (NavigationAnswer::Act::ask_frame).
  some_frame,
};

// Who asked for a navigation, as far as the engine tells.
enum class NavigationInitiator {
  user_link,  // a link the user activated
  user,       // other input of the user's: a button whose script navigates, a form sent
  page,       // the page by itself: a script, a timer, a redirect, a frame's own load
};

struct NavigationRequest {
  core::Url url;
  NavigationTarget target = NavigationTarget::main_frame;
  NavigationInitiator initiator = NavigationInitiator::page;
};

// What becomes of a navigation.
struct NavigationAnswer {
  enum class Act {
    load,            // where it was going
    refuse,          // nowhere
    load_in_window,  // nowhere, and the window's main frame loads `instead`
    ask_frame,       // nowhere yet: ask again with the frame known (some_frame only)
  };
  Act act = Act::refuse;
  std::optional<core::Url> instead;

  friend bool operator==(const NavigationAnswer&, const NavigationAnswer&) = default;
};

// Decides a navigation of a window's web view.
using NavigationHandler = std::function<NavigationAnswer(const NavigationRequest&)>;

// A window's web view committed a new page (started) or finished loading it.
enum class PageLoadPhase { started, finished };
struct PageLoadProgress {
  std::string label;
  PageLoadPhase phase = PageLoadPhase::started;
  core::Url url;
};

// What becomes of a navigation the web view submits to `address`. An
// address the URL parser rejects is refused and goes nowhere else, so that
// no disagreement between our parser and the engine's becomes a way around
// the window's rule; every other address goes to the window's handler, and
// a window without one loads it.
NavigationAnswer decide_navigation(std::string_view address, NavigationTarget target, NavigationInitiator initiator,
                                   const NavigationHandler& handler);

// Which frame a navigation is for, where the engine does not say
// (some_frame): one whose address the web view already shows while it
// loads is the main frame's (the web view's own loads, and a redirect of the
// page it is loading); any other may be either.
NavigationTarget frame_of_navigation(std::string_view address, bool web_view_loading, std::string_view web_view_address);

// A script that tells, run in the window's page, which of `addresses` a
// frame element there (iframe, frame, object or embed, in the page or in a
// frame of the page's own origin) is loading: a string of one character per
// address, in order, "1" for a subframe's navigation and "0" for none. It
// reads only the page's elements, with no script of the page's in between
// when run in a script world of its own. A page can make it answer wrongly
// only about its own navigations: a frame it hides from it is taken for the
// main frame, whose hand-offs it can ask for anyway.
std::string frame_owner_script(const std::vector<std::string>& addresses);
// The frames of the `asked` navigations from that script's answer; nothing
// for each when it gave no whole answer (the page went, the script failed):
// the navigations are then refused, and nothing handed off.
std::vector<std::optional<NavigationTarget>> probed_frames(std::optional<std::string_view> answer,
                                                           std::size_t asked);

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
  // window.open reaches the shell only after a user gesture, as pop-up
  // blockers have it (WKWebView's default on macOS lets any through).
  bool pop_ups_need_user_gesture = true;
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
