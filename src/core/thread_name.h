// The names of the program's threads, as a look at its threads shows them
// (top -H, a debugger, /proc/<pid>/task/*/comm).
#pragma once

namespace kestrova::core {

// Names the calling thread `name`: at most 15 bytes, Linux's bound.
void name_this_thread(const char* name);

}  // namespace kestrova::core
