// Handing work to the main thread, where GTK and WebKit must be used.
#pragma once

#include <functional>

namespace kestrova::shell {

// Runs `task` at once on a thread that is running the default main loop,
// else from an idle callback of that loop. Safe from any thread.
void on_main_thread(std::function<void()> task);

}  // namespace kestrova::shell
