// Round trips of page requests from the local page, on the real app with a
// real web view: requests per second and latency percentiles over the
// request scheme and over the message handler, with answers of 100 B and
// 100 kB, and the memory of the app's processes before and after.
//
// The command is "plugin:path|normalize" on a path that is already normal,
// so the payload travels to the host and back unchanged.
//
// Requests per second are timed in the page. The engine rounds the page's
// clock to whole milliseconds, so each latency is timed here instead: from
// asking the web view to run one request to hearing that its promise
// settled. That adds the cost of running a script in the page, which is
// measured alone first and printed as the baseline.
//
// Needs a display; run it in a session of its own:
//   tests/e2e/run_in_session.sh build/bench/bridge_bench [small-requests-per-transport]
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assets/local_content.h"
#include "shell/bridge/bridge_names.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/process_memory.h"

namespace {

using kestrova::testing::evaluate_json;
using nlohmann::json;

const std::string Bridge = "window." + std::string(kestrova::shell::PageBridgeName);

// Page-side runners. `bench_one` sends one request; `bench_sequential` sends
// `count` one after the other and returns the elapsed ms; `bench_parallel` keeps
// `in_flight` requests going until `count` are answered and returns the
// elapsed ms. Both check every answer.
const std::string Runners = R"((() => {
  const B = )" + Bridge + R"(;
  const path_of = (size) => '/' + Array(size / 10).fill('abcdefghi').join('/');
  const one = async (path) => {
    if (await B.request('plugin:path|normalize', { path }) !== path) throw new Error('wrong answer');
  };
  const paths = {};
  window.bench_one = (size) => one(paths[size] || (paths[size] = path_of(size))).then(() => true);
  window.bench_sequential = async (size, count) => {
    const path = path_of(size);
    const start = performance.now();
    for (let i = 0; i < count; ++i) await one(path);
    return performance.now() - start;
  };
  window.bench_parallel = async (size, count, in_flight) => {
    const path = path_of(size);
    let started = 0;
    const start = performance.now();
    await Promise.all(Array.from({ length: in_flight }, async () => {
      while (started < count) {
        ++started;
        await one(path);
      }
    }));
    return performance.now() - start;
  };
  return true;
})())";

// An answer the page cannot read makes the transport give up the request
// scheme for the rest of the page's life.
const std::string UseMessageHandler = R"((async () => {
  const json = Response.prototype.json;
  Response.prototype.json = () => Promise.reject(new SyntaxError('unreadable'));
  try {
    await )" + Bridge + R"(.request('plugin:app|version');
  } finally {
    Response.prototype.json = json;
  }
  return true;
})())";

json run(WebKitWebView* view, const std::string& expression) {
  const auto text = evaluate_json(view, expression);
  if (!text) {
    std::fprintf(stderr, "bridge_bench: the page failed: %s\n", expression.substr(0, 80).c_str());
    std::exit(1);
  }
  return json::parse(*text);
}

struct Memory {
  long rss_kib = 0;
  long pss_kib = 0;
  std::map<std::string, long> pss_by_name;
};

// This process and every process below it, summed, and by process name.
Memory process_tree_memory() {
  Memory memory;
  for (const auto& process : kestrova::testing::process_tree_memory(getpid())) {
    memory.rss_kib += process.rss_kib;
    memory.pss_kib += process.pss_kib;
    memory.pss_by_name[process.name] += process.pss_kib;
  }
  return memory;
}

void print_memory(const char* when, const Memory& memory) {
  std::printf("memory %s: RSS %.1f MiB, PSS %.1f MiB (", when, memory.rss_kib / 1024.0, memory.pss_kib / 1024.0);
  const char* separator = "";
  for (const auto& [name, pss_kib] : memory.pss_by_name) {
    std::printf("%s%s PSS %.1f MiB", separator, name.c_str(), pss_kib / 1024.0);
    separator = ", ";
  }
  std::printf(")\n");
}

struct Percentiles {
  double p50, p95, p99, max;
};

// Milliseconds from asking the page to run `expression` until its value is back.
Percentiles time_each(WebKitWebView* view, const std::string& expression, int count) {
  std::vector<double> ms(static_cast<std::size_t>(count));
  for (auto& each : ms) {
    const auto start = std::chrono::steady_clock::now();
    run(view, expression);
    each = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p / 100 * ms.size()))]; };
  return {at(50), at(95), at(99), ms.back()};
}

// One transport and payload size: `count` sequential round trips in batches
// the page answers within one evaluation, `timed` of them one by one for the
// latencies, then the same load kept 32 deep.
void measure(WebKitWebView* view, const char* transport, int size, int count, int timed) {
  const int batch = size >= 100000 ? 50 : 2000;
  double total_ms = 0;
  for (int done = 0; done < count; done += batch) {
    const int n = std::min(batch, count - done);
    total_ms += run(view, "bench_sequential(" + std::to_string(size) + ", " + std::to_string(n) + ")").get<double>();
  }
  const auto latency = time_each(view, "bench_one(" + std::to_string(size) + ")", timed);
  constexpr int in_flight = 32;
  const int deep = std::min(count, size >= 100000 ? 500 : 20000);
  const double deep_ms =
      run(view, "bench_parallel(" + std::to_string(size) + ", " + std::to_string(deep) + ", " +
                    std::to_string(in_flight) + ")")
          .get<double>();
  std::printf("%-16s %7d B %8d  %10.0f  %8.3f  %8.3f  %8.3f  %8.3f  %14.0f\n", transport, size, count,
              count / (total_ms / 1000), latency.p50, latency.p95, latency.p99, latency.max, deep / (deep_ms / 1000));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int large = 1000;
  const int timed = 5000;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "bridge_bench needs a display\n");
    return 1;
  }
  kestrova::testing::TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Login</title>");
  kestrova::testing::PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  const std::string local = std::string(kestrova::assets::LocalContentScheme) + "://localhost/";
  if (!view || !kestrova::testing::wait_for_load(view, portal.url("/login"))) return 1;
  webkit_web_view_load_uri(view, local.c_str());
  if (!kestrova::testing::wait_for_load(view, local)) return 1;
  run(view, Runners);

  run(view, "bench_sequential(100, 1000)");  // warm-up
  std::vector<std::pair<std::string, Memory>> memory{{"before", process_tree_memory()}};
  std::printf("%-16s %9s %8s  %10s  %8s  %8s  %8s  %8s  %14s\n", "transport", "payload", "requests", "req/s",
              "p50 ms", "p95 ms", "p99 ms", "max ms", "req/s (32 deep)");
  const auto baseline = time_each(view, "true", timed);
  std::printf("%-16s %9s %8d  %10s  %8.3f  %8.3f  %8.3f  %8.3f\n", "script alone", "-", timed, "-", baseline.p50,
              baseline.p95, baseline.p99, baseline.max);
  const auto phase = [&](const char* transport, int size, int count, int timed_count) {
    measure(view, transport, size, count, timed_count);
    memory.emplace_back(std::string("after ") + transport + " " + std::to_string(size) + " B", process_tree_memory());
  };
  phase("request scheme", 100, small, timed);
  phase("request scheme", 100000, large, timed / 5);
  run(view, UseMessageHandler);
  phase("message handler", 100, small, timed);
  phase("message handler", 100000, large, timed / 5);

  for (const auto& [when, sizes] : memory) print_memory(when.c_str(), sizes);
  std::fflush(stdout);
  return 0;
}
