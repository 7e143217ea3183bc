// The press a window drag starts from. A page asks for the drag from its
// mousedown listener, so the request reaches the backend after the press,
// and the platform moves the window from that press (AppKit's
// performWindowDragWithEvent: wants the original mouse-down event). A
// request with no press to drag from is refused: the window would follow a
// pointer whose button is up. AppKit may never send the release of a press
// that moved the window ("a mouse-up event may not get sent"), and a page
// that hears none keeps its button pressed: the backend tells the page of
// the release itself once the drag has started, and a real release that
// comes all the same is not told twice.
#pragma once

#include <optional>
#include <utility>

#include "core/result.h"

namespace kestrova::shell {

// One web view's last primary-button press, in whatever form its platform
// keeps it (`Press`). Each press starts one drag at most: a platform may not
// report the release of a press that moved the window.
template <class Press>
class WindowDragPress {
 public:
  // The primary button went down over the web view; a press before it is
  // forgotten.
  void pressed(Press press) {
    press_ = std::move(press);
    release_told_ = false;
  }

  // The primary button went up: whether the page is to hear of it, which it
  // is unless it heard of it when the press's window drag started.
  bool released() {
    press_.reset();
    return !std::exchange(release_told_, false);
  }

  // The press to start a drag from, while `primary_held` (the platform's
  // view of the button now) says it has not ended unseen; the press is used
  // up either way.
  Result<Press> take(bool primary_held) {
    std::optional<Press> press = std::exchange(press_, std::nullopt);
    if (!press) return Error{"no press to drag the window from"};
    if (!primary_held) return Error{"the primary button is not held"};
    return std::move(*press);
  }

  // The window drag from the press just taken has started, and the page
  // has been told of the press's release.
  void release_told() { release_told_ = true; }

 private:
  std::optional<Press> press_;
  bool release_told_ = false;
};

}  // namespace kestrova::shell
