// Process preparation and the fatal start-up path.
#pragma once

#include <functional>
#include <string_view>

namespace kestrova::shell {

// Reopens each closed standard descriptor on /dev/null, ignores SIGPIPE and
// names the calling thread "main".
void prepare_process();

// Writes one diagnostic line holding `message` to standard error and aborts.
[[noreturn]] void fatal(std::string_view message);

// Runs `work` on a short-lived thread with an 8 MiB stack while the caller
// waits; stops start-up if the thread cannot be made.
void run_on_large_stack(const std::function<void()>& work);

}  // namespace kestrova::shell
