// Waiting on the GLib main loop with a bound.
#pragma once

#include <chrono>
#include <functional>

namespace kestrova::testing {

inline constexpr std::chrono::milliseconds DefaultWait{20000};

// Runs the default main context until `done` holds or `limit` passes; true
// when `done` held. Each iteration sleeps until an event arrives.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = DefaultWait);

// The same for a condition that no event of the loop tells of, such as the
// end of another thread: it is checked every few milliseconds as well.
bool wait_until_checked(const std::function<bool()>& done, std::chrono::milliseconds limit = DefaultWait);

}  // namespace kestrova::testing
