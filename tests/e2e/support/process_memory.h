// The memory of a process and of every process below it, from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestrova::testing {

struct ProcessMemory {
  pid_t pid = 0;
  std::string name;  // the kernel's short name (comm), at most 15 characters
  long rss_kib = 0;
  long pss_kib = 0;  // shared pages divided among the processes that map them
  // Pages of no file (heaps, stacks, caches): the process's own, whoever else
  // runs the same libraries.
  long anonymous_kib = 0;
};

// `root` and its descendants: the web and network processes are the UI
// process's children, or children of their sandbox's helpers. Processes that
// end while they are read are left out.
std::vector<ProcessMemory> process_tree_memory(pid_t root);

// The resident set of `pid` now (VmRSS) and the most it has been (VmHWM), in
// KiB; zeros when the process is gone.
struct ResidentSet {
  long now_kib = 0;
  long peak_kib = 0;
};
ResidentSet resident_set(pid_t pid);

}  // namespace kestrova::testing
