/*
 * Reads memory figures for processes out of /proc. One function first maps each numbered entry to
 * its parent, grows a set of descendants from the root, then reads figures for the members of that
 * set; the other reads a single process. Nothing is locked, so a process can end between any two
 * reads.
 */
#include "support/process_memory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kestrova::testing {

std::vector<ProcessMemory> process_tree_memory(pid_t root) {
  std::map<pid_t, pid_t> parent;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name in parentheses may hold spaces and parentheses itself.
    const auto close = line.rfind(')');
    // Skips the parenthesis and the space after it: from "12 (a) b) S 1" this leaves "S 1", so
    // state is S and the parent is 1.
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::set<pid_t> tree{root};
  // Passes repeat until one adds nothing, because the map runs in pid order and a child can have a
  // lower pid than its parent. With root 100, its child 300 and grandchild 200, the first pass
  // adds 300 and the second 200.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, ppid] : parent) {
      if (tree.contains(ppid) && tree.insert(pid).second) grew = true;
    }
  }
  std::vector<ProcessMemory> all;
  for (const pid_t pid : tree) {
    const std::string dir = "/proc/" + std::to_string(pid);
    ProcessMemory memory{.pid = pid};
    if (!std::getline(std::ifstream(dir + "/comm"), memory.name)) continue;
    std::ifstream rollup(dir + "/smaps_rollup");
    // The rest of a line is dropped after its key, unit included. If the file can't be read, the
    // entry stays with zeros.
    for (std::string key; rollup >> key;) {
      long kib = 0;
      if (key == "Rss:" && rollup >> kib) memory.rss_kib = kib;
      if (key == "Pss:" && rollup >> kib) memory.pss_kib = kib;
      if (key == "Anonymous:" && rollup >> kib) memory.anonymous_kib = kib;
      rollup.ignore(1 << 20, '\n');
    }
    all.push_back(std::move(memory));
  }
  return all;
}

ResidentSet resident_set(pid_t pid) {
  ResidentSet set;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string key; status >> key;) {
    if (key == "VmRSS:") status >> set.now_kib;
    if (key == "VmHWM:") status >> set.peak_kib;
    status.ignore(1 << 20, '\n');
  }
  return set;
}

}  // namespace kestrova::testing
