// How many hand-offs to the desktop run at once, and which are let through:
// a page can ask for them at any rate (frames, redirects, navigation loops),
// each one a launcher process and, behind it, a browser tab or a mail window.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova::opener {

class HandOffGate {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t running;      // launchers that run at once
    std::size_t waiting;      // hand-offs that wait for one of them
    Clock::duration repeat;   // how long a target handed off is not handed off again
  };
  // A few at once, as a user's own clicks never come faster; a repeat within
  // two seconds is a page's loop or a double click, not a new wish.
  static constexpr Limits DefaultLimits{4, 8, std::chrono::seconds(2)};

  enum class Admission {
    start,   // a launcher starts now
    wait,    // it starts when a running one has ended
    repeat,  // the same target is already handed off: nothing to do
    drop,    // too many: let go
  };

  explicit HandOffGate(Limits limits = DefaultLimits) : limits_(limits) {}

  // Decides a hand-off of `target` asked for at `now`, and counts it as
  // running or waiting.
  Admission admit(std::string_view target, Clock::time_point now);
  // A launcher ended. True when a waiting hand-off starts in its place.
  bool finished();

 private:
  Limits limits_;
  std::size_t running_ = 0;
  std::size_t waiting_ = 0;
  // Targets started or waiting, by when they were asked for, oldest first.
  std::deque<std::pair<Clock::time_point, std::string>> recent_;
};

}  // namespace kestrova::opener
