// One line now and then for a notice that something outside may cause at
// any rate: a flood of them would fill the user's log and cost the app the
// time to write them.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::core {

// Lets a notice through at most once per interval and counts the ones held
// back, which the next line that goes through reports. Not thread-safe.
class NoticeLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit NoticeLimiter(Clock::duration interval) : interval_(interval) {}

  // The line to write for `notice` at `now`: the notice, followed by how
  // many were held back since the last line; nothing when this one is held
  // back.
  std::optional<std::string> admit(std::string_view notice, Clock::time_point now);

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_;
  std::size_t held_back_ = 0;
};

}  // namespace kestrova::core
