// What a page request with a made-up key costs the main thread and the
// app's memory: a 4 MiB message of empty objects ("[{},{},...]" as its
// payload), read the way the host read it before it checked the key (the
// whole document built), and the way it reads it now (the key found
// without building anything). Each reading runs in a child process of its
// own, so its peak resident set is its own.
//
//   build/bench/wrong_key_bench [repeats]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_json.h"
#include "shell/bridge/page_request.h"

namespace {

using kestrova::shell::KeyField;
using kestrova::shell::MaxPageRequestBytes;

std::string hostile_message() {
  std::string payload = "[{}";
  while (payload.size() < MaxPageRequestBytes - 200) payload += ",{}";
  payload += "]";
  return "{\"cmd\":\"plugin:app|version\",\"callback\":1,\"error\":2,\"payload\":" + payload + ",\"" +
         std::string(KeyField) + "\":\"made-up\"}";
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void measure(const char* name, const std::string& text, int repeats, const std::function<bool(const std::string&)>& read) {
  const pid_t child = fork();
  if (child == 0) {
    const long before = peak_kib();
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < repeats; ++i) ok = read(text) && ok;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%-16s %8.1f ms each  peak RSS +%ld MiB%s\n", name, took.count() / repeats,
                (peak_kib() - before) / 1024, ok ? "" : "  (failed)");
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string text = hostile_message();
  std::printf("a %zu-byte message with a made-up key, %d times\n", text.size(), repeats);
  std::fflush(stdout);
  measure("whole document", text, repeats, [](const std::string& t) { return kestrova::shell::parse_page_json(t).has_value(); });
  measure("key only", text, repeats, [](const std::string& t) {
    return kestrova::shell::find_page_json_string(t, KeyField).has_value();
  });
}
