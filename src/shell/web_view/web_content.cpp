/*
 * Turns what the engine reports into plain values for the backend to act on. A navigation whose
 * frame is unknown can go through frame_of_navigation to decide_navigation; if the answer is
 * ask_frame, probed_frames reads the string that frame_owner_script's script returns. The
 * functions keep no state. PageLoadTracker does, and reports a finish only after a commit.
 */
#include "shell/web_view/web_content.h"

#include <algorithm>
#include <utility>

#include "shell/bridge/page_call.h"

namespace kestrova::shell {

NavigationAnswer decide_navigation(std::string_view address, NavigationTarget target, NavigationInitiator initiator,
                                   const NavigationHandler& handler) {
  auto url = core::parse_url(address);
  if (!url) return {.act = NavigationAnswer::Act::refuse};
  if (!handler) return {.act = NavigationAnswer::Act::load};
  // The handler's answer goes back unchanged, so the caller must be ready for each Act, ask_frame
  // included.
  return handler({.url = std::move(*url), .target = target, .initiator = initiator});
}

NavigationTarget frame_of_navigation(std::string_view address, bool web_view_loading, std::string_view web_view_address) {
  // The texts must match exactly: an address differing only in its fragment counts as some_frame.
  return web_view_loading && address == web_view_address ? NavigationTarget::main_frame : NavigationTarget::some_frame;
}

std::string frame_owner_script(const std::vector<std::string>& addresses) {
  // One walk of the page's frame elements for every address asked about:
  // a page of a thousand frames is walked once, not once per frame.
  // Compared without fragments, which do not choose the document.
  return "(() => { const bare = a => String(a).split('#')[0]; const loading = new Set();"
         " const collect = d => { for (const e of d.querySelectorAll('iframe, frame, object, embed')) {"
         " loading.add(bare(e instanceof HTMLObjectElement ? e.data : e.src));"
         " try { if (e.contentDocument) collect(e.contentDocument); } catch (_) {} } };"
         " collect(document); return " +
         js_literal(addresses) + ".map(a => loading.has(bare(a)) ? '1' : '0').join(''); })()";
}

std::vector<std::optional<NavigationTarget>> probed_frames(std::optional<std::string_view> answer,
                                                           std::size_t asked) {
  std::vector<std::optional<NavigationTarget>> frames(asked);
  // Position alone ties a character to its address, so one missing or odd character voids the
  // whole answer. With three asked, "101" gives subframe, main_frame, subframe; "10" gives three
  // empty entries.
  const bool whole = answer && answer->size() == asked &&
                     std::all_of(answer->begin(), answer->end(), [](char c) { return c == '0' || c == '1'; });
  if (!whole) return frames;
  for (std::size_t i = 0; i < asked; ++i) {
    frames[i] = (*answer)[i] == '1' ? NavigationTarget::subframe : NavigationTarget::main_frame;
  }
  return frames;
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
  // Reached only by a value outside the enumeration.
  return PermissionAnswer::engine_default;
}

PageLoadPhase PageLoadTracker::committed() {
  committed_ = true;
  // Only a failure after the latest commit may suppress its finish.
  failed_ = false;
  return PageLoadPhase::started;
}

void PageLoadTracker::failed() { failed_ = true; }

std::optional<PageLoadPhase> PageLoadTracker::finished() {
  const bool reported = committed_ && !failed_;
  // Both flags are cleared even when nothing is reported, so a second finish without a new commit
  // gives nothing.
  committed_ = false;
  failed_ = false;
  if (!reported) return std::nullopt;
  return PageLoadPhase::finished;
}

}  // namespace kestrova::shell
