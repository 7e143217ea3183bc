// Telling the user, in the portal window, of a link the desktop could not
// open: a short notice with the address, which the user can copy.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "opener/external_opener.h"
#include "shell/app/app.h"

namespace kestrova::app {

// The notice's words, shown before the address.
inline constexpr std::string_view HandOffFailedText = "No app on this computer could open this link:";

// Long enough to read the sentence and to select and copy the address,
// which takes a few seconds; short enough that a notice the user has read
// does not stay over the page. A click on its close button ends it sooner.
inline constexpr std::chrono::seconds HandOffNoticeTime{15};

// The longest address shown whole; a longer one is cut, with "…". The
// addresses people copy (a number, a mail address) are far shorter, and a
// notice laying out a page's megabytes of address would stall the window.
inline constexpr std::size_t ShownAddressLength = 2000;

// The notice for a hand-off of `address` that ended with `result`: nothing
// unless the desktop's launcher could not open it (opener::launcher_failed);
// a target refused or a hand-off let go is no news the user can act on.
std::optional<shell::WindowNotice> hand_off_notice(std::string_view address, const Status& result);

// The notices of one window's failed hand-offs: one on screen at a time, and
// the failures told while it is there are folded into it, so that a flood of
// them shows one notice, the first one's. Once it has closed, the next
// failure shows a new one. Copies share their state.
class HandOffFailures {
 public:
  // For the window `label` of `app`, which it does not keep alive.
  HandOffFailures(const shell::AppHandle& app, std::string label);

  // The callback to give ExternalOpener::open_url for a hand-off of
  // `address`: from whichever thread it is told, the result goes to the
  // main thread, where a failure shows the notice.
  opener::OpenDone operator()(std::string address) const;

 private:
  struct Window;
  std::shared_ptr<Window> window_;
};

}  // namespace kestrova::app
