// What a script message without the right key costs the main thread and
// the app's memory: 4 MiB messages, one with a made-up key and empty
// objects as its payload ("[{},{},...]"), one without a key and empty
// arrays ('{"cmd":"x","callback":1,"error":2,"payload":[[],[],...]}'), as
// any frame of a page can post them. Each is read the way the host once
// read it, the whole document built (a keyless message was read that way
// even after the key was looked for first, since no key meant no verdict),
// and the way it reads it now, the key found without building anything.
// Each reading runs in a child process of its own, so its peak resident
// set is its own. The last line is what the messages a page may have
// handled in a second cost the main thread at most, read the way they now
// are.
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
#include "shell/bridge/message_budget.h"
#include "shell/bridge/page_json.h"
#include "shell/bridge/page_request.h"

namespace {

using kestrova::shell::KeyField;
using kestrova::shell::MaxPageRequestBytes;

std::string made_up_key_message() {
  std::string payload = "[{}";
  while (payload.size() < MaxPageRequestBytes - 200) payload += ",{}";
  payload += "]";
  return "{\"cmd\":\"plugin:app|version\",\"callback\":1,\"error\":2,\"payload\":" + payload + ",\"" +
         std::string(KeyField) + "\":\"made-up\"}";
}

std::string keyless_message() {
  std::string text = R"({"cmd":"x","callback":1,"error":2,"payload":[)";
  while (text.size() + 3 + 4 <= MaxPageRequestBytes) text += "[],";
  return text + "[]]}";
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Milliseconds per reading, as the child measured them.
double measure(const char* name, const std::string& text, int repeats,
               const std::function<bool(const std::string&)>& reading) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const long before = peak_kib();
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < repeats; ++i) ok = reading(text) && ok;
    const double each =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
    std::printf("  %-16s %8.1f ms each  peak RSS +%ld MiB%s\n", name, each, (peak_kib() - before) / 1024,
                ok ? "" : "  (failed)");
    std::fflush(stdout);
    std::_Exit(write(pipe_ends[1], &each, sizeof each) == sizeof each ? 0 : 1);
  }
  close(pipe_ends[1]);
  double each = -1;
  if (read(pipe_ends[0], &each, sizeof each) != sizeof each) each = -1;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return each;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  const auto whole = [](const std::string& t) { return kestrova::shell::parse_page_json(t).has_value(); };
  const auto key_only = [](const std::string& t) {
    return kestrova::shell::find_page_json_string(t, KeyField).has_value();
  };
  double slowest = 0;
  std::size_t length = 0;
  for (const auto& [what, text] : {std::pair{"a made-up key", made_up_key_message()},
                                   std::pair{"no key", keyless_message()}}) {
    std::printf("a %zu-byte message with %s, %d times\n", text.size(), what, repeats);
    std::fflush(stdout);
    measure("whole document", text, repeats, whole);
    if (const double each = measure("key only", text, repeats, key_only); each > slowest) {
      slowest = each;
      length = text.size();
    }
  }
  const auto per_second = kestrova::shell::MessageLengthPerSecond / length;
  std::printf("a second's worth of the slower (%zu of them): %.0f ms of the main thread\n", per_second,
              static_cast<double>(per_second) * slowest);
}
