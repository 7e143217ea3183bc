// How many script messages a web view's pages may have handled, and how
// much of their text read, in a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/notice_limiter.h"

namespace kestrova::shell {

// The page scripts send one message per request, and only once a page's
// request scheme has failed; the requests they make come from the user's
// own actions (a link click, a press on a drag region, print), a few a
// second of well under a kilobyte each. The bounds are far above that, and
// keep any script that reaches the handler (every frame of the page, a
// sandboxed one included) from holding the main thread: a second's worth of
// the largest messages costs it a tenth of a second or so
// (bench/wrong_key_bench).
inline constexpr std::size_t MessagesPerSecond = 200;
// In UTF-16 code units, as the engines count a string's length.
inline constexpr std::size_t MessageLengthPerSecond = 16 * 1024 * 1024;

// Refills at those rates and holds at most a second's worth, so that a page
// quiet for a while may send a burst. Main thread only.
class MessageBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether one more message, `length` code units of which are to be read,
  // may be handled at `now`, which then takes its share. One that may not
  // is to be dropped unanswered, and a line on standard error says so, at
  // most one a second.
  bool admit(std::size_t length, Clock::time_point now);

 private:
  // What is left, in billionths, so that refilling by the nanosecond is
  // exact: a second's worth is the rate times Scale.
  static constexpr std::int64_t Scale = 1'000'000'000;
  static constexpr std::int64_t FullMessages = static_cast<std::int64_t>(MessagesPerSecond) * Scale;
  static constexpr std::int64_t FullLength = static_cast<std::int64_t>(MessageLengthPerSecond) * Scale;
  std::int64_t messages_ = FullMessages;
  std::int64_t length_ = FullLength;
  std::optional<Clock::time_point> last_;
  core::NoticeLimiter notices_{std::chrono::seconds(1)};
};

}  // namespace kestrova::shell
