// The app process's own memory while a portal page floods the request
// scheme with 1 MiB POSTs. Requests on the app's URL schemes live in this
// process (the UI process), body and all, until the host finishes them.
//
//   wrong-key: POSTs with a key the page made up, which the host does not
//              answer; they must still be finished, so the engine lets go.
//   refused:   the same bodies through the page bridge with the page's key,
//              answered with the refusal every portal request gets.
//
// After each total of POSTs (cumulative, default 300 and 900) it prints the
// process's resident set (RSS), its proportional share (PSS), the peak RSS,
// and how many POSTs the page has seen settle.
//
// Needs a display; run it in a session of its own:
//   tests/e2e/run_in_session.sh build/bench/flood_memory_bench wrong-key [300 900]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shell/bridge/bridge_names.h"
#include "support/hostile_page.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"

namespace {

using namespace kestrova::testing;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A "Name:   1234 kB" field of a /proc file, in MiB.
double field_mib(const std::string& text, const std::string& name) {
  const auto at = text.find(name + ":");
  if (at == std::string::npos) return -1;
  std::istringstream in(text.substr(at + name.size() + 1));
  double kib = 0;
  in >> kib;
  return kib / 1024;
}

// The host's line for each request with a wrong key, counted in the file
// this process's standard error goes to.
int dropped_lines(const std::string& log) {
  const std::string line = "dropped a page request with a wrong invoke key";
  const std::string text = read_file(log);
  int count = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

void report(const char* mode, int total, int settled) {
  const auto status = read_file("/proc/self/status");
  const auto rollup = read_file("/proc/self/smaps_rollup");
  std::printf("%-9s %5d POSTs  settled %5d  RSS %7.1f MiB  PSS %7.1f MiB  peak RSS %7.1f MiB\n", mode, total,
              settled, field_mib(status, "VmRSS"), field_mib(rollup, "Pss"), field_mib(status, "VmHWM"));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "wrong-key";
  if (mode != "wrong-key" && mode != "refused") {
    std::fprintf(stderr, "usage: flood_memory_bench wrong-key|refused [total...]\n");
    return 2;
  }
  std::vector<int> totals;
  for (int i = 2; i < argc; ++i) totals.push_back(std::stoi(argv[i]));
  if (totals.empty()) totals = {300, 900};

  char log[] = "/tmp/flood-bench-stderr-XXXXXX";
  const int fd = mkstemp(log);
  dup2(fd, STDERR_FILENO);
  gtk_init(nullptr, nullptr);

  TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Portal</title><p>Portal</p>");
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  if (!wait_for_load(view, portal.url("/login"))) return 1;
  report(mode.c_str(), 0, 0);

  const std::string bridge = "window." + std::string(kestrova::shell::PageBridgeName);
  int sent = 0;
  for (const int total : totals) {
    const int count = total - sent;
    sent = total;
    if (mode == "wrong-key") {
      page_value(view, start_wrong_key_posts(count, 1 << 20));
      // Each has reached the host once its line is written; then give the
      // engine a bounded while to report them settled to the page.
      wait_until([&] { return dropped_lines(log) >= total; }, std::chrono::minutes(5));
      wait_until([&] { return page_value(view, "flood.settled") == total; }, std::chrono::seconds(30));
      report(mode.c_str(), total, page_value(view, "flood.settled").get<int>());
    } else {
      page_value(view, "(() => { window.refused = (window.refused || 0);"
                       " for (let i = 0; i < " + std::to_string(count) + "; ++i) " + bridge +
                           ".request('plugin:app|version', new Uint8Array(1 << 20)).catch(() => ++refused);"
                           " return true; })()");
      wait_until([&] { return page_value(view, "refused") == total; }, std::chrono::minutes(5));
      report(mode.c_str(), total, page_value(view, "refused").get<int>());
    }
  }
  unlink(log);
  return 0;
}
