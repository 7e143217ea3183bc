// The press a window drag starts from. A page asks for the drag from its
// mousedown listener, so the request reaches the backend after the press,
// and the platform moves the window from that press (AppKit's
// performWindowDragWithEvent: wants the original mouse-down event). A
// request with no press to drag from is refused: the window would follow a
// pointer whose button is up.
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
  void pressed(Press press) { press_ = std::move(press); }

  // The primary button went up.
  void released() { press_.reset(); }

  // The press to start a drag from, while `primary_held` (the platform's
  // view of the button now) says it has not ended unseen; the press is used
  // up either way.
  Result<Press> take(bool primary_held) {
    std::optional<Press> press = std::exchange(press_, std::nullopt);
    if (!press) return Error{"no press to drag the window from"};
    if (!primary_held) return Error{"the primary button is not held"};
    return std::move(*press);
  }

 private:
  std::optional<Press> press_;
};

}  // namespace kestrova::shell
