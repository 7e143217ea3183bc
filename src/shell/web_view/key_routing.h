// Key presses while a page has focus go to the page first, and to the
// window's shortcuts only when the page leaves them unhandled.
#pragma once

#include <cstdint>
#include <deque>

namespace kestrova::shell {

// For an engine that hands a press the page left unhandled back by
// dispatching it again (WebKitGTK), so that it reaches the window a second
// time: tells a press seen for the first time from one coming back.
class OfferedKeys {
 public:
  // A press as the platform describes it; a press coming back is equal to
  // the one first seen.
  struct Press {
    std::uint32_t time = 0;
    std::uint32_t keycode = 0;
    std::uint32_t keyval = 0;
    std::uint32_t state = 0;
    friend bool operator==(const Press&, const Press&) = default;
  };

  enum class Route {
    // New: offered to the page, and to the shortcuts if the page declines.
    to_page_first,
    // Back from the page, which left it unhandled: the engine finishes with
    // it, then the shortcuts have it.
    back_from_page,
  };

  Route offer(const Press& press);

  // Presses the page handled never come back: only the latest are kept.
  static constexpr std::size_t Remembered = 64;

 private:
  std::deque<Press> offered_;
};

}  // namespace kestrova::shell
