// Waiting on the GLib main loop with a bound.
#pragma once

#include <chrono>
#include <functional>

namespace kestrova::testing {

inline constexpr std::chrono::milliseconds DefaultWait{20000};

// Runs the default main context until `done` holds or `limit` passes; true
// when `done` held. Each iteration sleeps until an event arrives.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = DefaultWait);

}  // namespace kestrova::testing
