/*
 * Builds JavaScript source for a test to run in a page. Field, header and scheme names come from
 * the bridge's own constants, so the scripts follow when those change.
 */
#include "support/hostile_page.h"

#include "shell/bridge/bridge_names.h"
#include "support/page.h"

namespace kestrova::testing {
namespace {

const std::string MadeUpKey = "0000000000000000000X";

}  // namespace

// The page builds the nesting itself, so the script stays short at any depth: 2 gives the payload
// [[]].
std::string deep_message_text(std::size_t depth) {
  const auto n = std::to_string(depth);
  return "'{\"cmd\":\"plugin:app|version\",\"callback\":1,\"error\":2,\"payload\":' + '['.repeat(" + n +
         ") + ']'.repeat(" + n + ") + ',\"" +
         std::string(shell::KeyField) + "\":\"" + MadeUpKey + "\"}'";
}

// A later batch adds to the same counters. Failed requests count as settled too, so settled
// reaches the total of all batches.
std::string start_wrong_key_posts(int count, std::size_t bytes) {
  return "(() => { window.flood = window.flood || {settled: 0, failed: 0, statuses: []};"
         " const body = new Uint8Array(" + std::to_string(bytes) + ");"
         " const headers = {'Content-Type': 'application/octet-stream', " +
         js_string(shell::CallbackHeader) + ": '1', " + js_string(shell::ErrorHeader) + ": '2', " +
         js_string(shell::KeyHeader) + ": " + js_string(MadeUpKey) + "};"
         " for (let i = 0; i < " + std::to_string(count) + "; ++i) {"
         "   fetch(" + js_string(std::string(shell::RequestScheme) + "://localhost/plugin%3Aapp%7Cversion") +
         ", {method: 'POST', body, headers})"
         "     .then(r => flood.statuses.push(r.status), () => ++flood.failed)"
         "     .finally(() => ++flood.settled); }"
         " return true; })()";
}

}  // namespace kestrova::testing
