#include "support/hostile_page.h"

#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_request.h"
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

std::string asking_page(const std::string& frame) {
  return "<!doctype html><title>Portal</title><p>Portal</p><script>let answers = 0;"
         " const refusal = 'Command plugin:window|title not allowed by ACL';"
         " const ask = () => window[" + js_string(shell::PageBridgeName) + "].request('plugin:window|title')"
         "   .then(() => 'resolved', e => e)"
         "   .then(answer => fetch(answer === refusal ? '/answered?' + ++answers : '/wrong-answer'))"
         "   .finally(() => setTimeout(ask, 50));"
         " ask();</script>" + frame;
}

std::string keyless_flood_frame(int messages, int huge) {
  const std::string head = R"({"cmd":"x","callback":1,"error":2,"payload":[)";
  const std::string tail = "[]]}";
  const std::size_t arrays = (shell::MaxPageRequestBytes - head.size() - tail.size()) / 3;
  return "<!doctype html><script>"
         " const post = text => window.webkit.messageHandlers." + std::string(shell::MessageHandlerName) +
         ".postMessage(text);"
         " const tell = path => fetch(path, {mode: 'no-cors'});"
         " const message = " + js_string(head) + " + '[],'.repeat(" + std::to_string(arrays) + ") + " +
         js_string(tail) + ";"
         " let sent = 0;"
         " setInterval(() => {"
         "   post(message);"
         "   if (++sent !== " + std::to_string(messages) + ") return;"
         "   tell('/flooded').then(() => {"
         "     for (let i = 0; i < " + std::to_string(huge) + "; ++i) post('x'.repeat(256 << 20));"
         "     tell('/huge-posted');"
         "   });"
         " }, 20);"
         "</script>";
}

}  // namespace kestrova::testing
