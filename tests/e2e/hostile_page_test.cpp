// A hostile portal page against the page bridge, on the real engine: a
// message nested far too deep, a flood of large requests with a key it made
// up, bodies the engine cannot give, and a frame flooding the message
// handler with messages without a key. The app must go on running and
// answer the page's next request.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "assets/local_content.h"
#include "shell/app/app_state.h"
#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_request.h"
#include "support/app_process.h"
#include "support/hostile_page.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/process_memory.h"

namespace kestrova::testing {
namespace {

using nlohmann::json;

const std::string Bridge = "window." + std::string(shell::PageBridgeName);

// A portal page that keeps what reaches its console's error channel.
const std::string Page =
    "<!doctype html><title>Portal</title><script>window.console_errors = [];"
    "const error = console.error; console.error = (...a) => { console_errors.push(a.join(' ')); error(...a); };"
    "</script><p>Portal</p>";

// The page's next request is answered: for a portal page, with the refusal.
json next_request(WebKitWebView* view) {
  return page_value(view, Bridge + ".request('plugin:window|title').then(v => ['resolved', v], e => ['rejected', e])");
}
const json Refused = {"rejected", "Command plugin:window|title not allowed by ACL"};
std::string refusal_of(const std::string& key) { return "Command " + key + " not allowed by ACL"; }

class HostilePage : public ::testing::Test {
 protected:
  HostilePage() {
    portal_.add_page("/login", Page);
    view_ = app_.web_view();
    EXPECT_TRUE(wait_for_load(view_, portal_.url("/login")));
  }

  // A POST on the request scheme with a made-up key; its status and text.
  json post(const std::string& content_type, const std::string& body) {
    return page_value(view_, "fetch('" + std::string(shell::RequestScheme) +
                                 "://localhost/plugin%3Aapp%7Cversion', {method: 'POST', body: " + body +
                                 ", headers: {'Content-Type': '" + content_type + "', " +
                                 js_string(shell::CallbackHeader) + ": '1', " + js_string(shell::ErrorHeader) +
                                 ": '2', " + js_string(shell::KeyHeader) + ": 'made-up'}})"
                                 ".then(async r => [r.status, await r.text()], e => ['failed', String(e)])");
  }

  TestPortal portal_;
  PortalApp app_{portal_};
  WebKitWebView* view_ = nullptr;
};

TEST_F(HostilePage, AMessageNestedTooDeepIsMalformedAndTheAppAnswersOn) {
  const std::string deep = deep_message_text(200000);
  ASSERT_EQ(page_value(view_, "(window.ipc.postMessage(" + deep + "), window.ipc.postMessage('['.repeat(200000)),"
                              " true)"),
            true);
  ASSERT_TRUE(wait_for_condition(view_, "console_errors.length === 2"));
  const json errors = page_value(view_, "console_errors");
  for (const auto& error : errors) {
    EXPECT_NE(error.get<std::string>().find("nested deeper than 128 levels"), std::string::npos) << error;
  }
  // The request scheme checks the key before the body: one with a made-up
  // key is let go unread.
  const json answer = post("application/json", "'['.repeat(200000)");
  EXPECT_EQ(answer[0], "failed") << answer;

  EXPECT_EQ(next_request(view_), Refused);
}

TEST_F(HostilePage, RequestsWithAMadeUpKeyAreLetGoAndTheAppAnswersOn) {
  constexpr int Count = 100;
  ASSERT_EQ(page_value(view_, start_wrong_key_posts(Count, 1 << 20)), true);
  // Each is finished with an error at once, so the engine lets it go; the
  // page gets no answer from it.
  ASSERT_TRUE(wait_for_condition(view_, "flood.settled === " + std::to_string(Count)));
  EXPECT_EQ(page_value(view_, "[flood.failed, flood.statuses]"), (json{Count, json::array()}));

  EXPECT_EQ(next_request(view_), Refused);
}

// On WebKitGTK 2.50 asking the engine for such a body killed the app.
TEST_F(HostilePage, BlobFileAndFormDataBodiesOnTheRequestSchemeLeaveTheAppAnswering) {
  const std::string bodies[] = {
      "new Blob(['x'])",
      "new Blob([])",
      "new Blob(['{}'], {type: 'application/json'})",
      "new File(['{}'], 'f.json', {type: 'application/json'})",
      "(() => { const f = new FormData(); f.append('a', new Blob(['x'])); return f; })()",
  };
  const std::string key = js_string(app_.handle().internals().invoke_key->text());
  const std::string local_page = std::string(assets::LocalContentScheme) + "://localhost/";
  const json refused = {200, "\"Command plugin:app|version not allowed by ACL\""};
  const json failed = "failed";
  const struct {
    std::string page;
    std::string key;
    json status;  // of the fetch
  } rows[] = {
      {portal_.url("/login"), "'made-up'", failed},  // dropped unread
      {portal_.url("/login"), key, refused},          // refused unread
      {local_page, "'made-up'", failed},              // dropped unread
      {local_page, key, failed},                      // would run: the body cannot be read
  };
  for (const auto& row : rows) {
    if (webkit_web_view_get_uri(view_) != row.page) {
      webkit_web_view_load_uri(view_, row.page.c_str());
      ASSERT_TRUE(wait_for_load(view_, row.page));
    }
    for (const auto& body : bodies) {
      const json answer = page_value(
          view_, "fetch('" + std::string(shell::RequestScheme) + "://localhost/plugin%3Aapp%7Cversion', {method: "
                     "'POST', body: " + body + ", headers: {'Content-Type': 'application/json', " +
                     js_string(shell::CallbackHeader) + ": '1', " + js_string(shell::ErrorHeader) + ": '2', " +
                     js_string(shell::KeyHeader) + ": " + row.key + "}})"
                     ".then(async r => [r.status, await r.text()], e => ['failed', String(e)])");
      const std::string where = row.page + " " + row.key + " " + body;
      if (row.status == failed) {
        EXPECT_EQ(answer[0], failed) << where << ": " << answer;
      } else {
        EXPECT_EQ(answer, row.status) << where;
      }
    }
    // The app lives and answers the page's next request.
    const json next =
        page_value(view_, Bridge + ".request('plugin:app|version').then(v => ['resolved', v], e => ['rejected', e])");
    const json expected = row.page == local_page ? json{"resolved", "0.1.0"}
                                                 : json{"rejected", refusal_of("plugin:app|version")};
    EXPECT_EQ(next, expected) << row.page;
  }
}

// Any frame of the portal's host reaches the message handler, a sandboxed
// one too; without a key its messages must cost the app next to nothing.
// The app runs in a process of its own, so that its memory and its end are
// its own.
TEST(HostileFrame, AKeylessFloodLeavesTheBridgeAnsweringInBoundedMemoryAndSigtermEndsTheAppAtOnce) {
  // Far from what the app needs here (waits of 0.2 s, 100 MiB, an end within
  // 20 ms) and from what the flood cost it before (no answer within a
  // minute, GiBs, an end after 4 s). The wait leaves room for the engine,
  // which takes half a second of the main thread or so to hand each 256 MiB
  // string over, and several seconds when every core is busy with other
  // tests; its copies of them, a GiB and more, are out of any handler's
  // reach, so the memory bound is the flood's.
  constexpr auto AnswerBound = std::chrono::seconds(15);
  constexpr long FloodMemoryBoundKib = 256 * 1024;
  constexpr auto EndBound = std::chrono::seconds(1);

  TestPortal portal;
  portal.add_page("/login", asking_page(R"(<iframe sandbox="allow-scripts" src="/flood"></iframe>)"
                                         R"(<iframe sandbox="allow-scripts" src="/flood-too"></iframe>)"));
  // Two frames: the messages of one alone, each costing the host no more
  // than finding its key, would leave the main thread some time of its own
  // on this machine; two would not without a bound on the messages handled.
  portal.add_page("/flood", keyless_flood_frame(150, 3));
  portal.add_page("/flood-too", keyless_flood_frame());
  int answers = 0;
  portal.add_handler("/answered", [&](SoupServerMessage* message) {
    ++answers;
    soup_server_message_set_status(message, 204, nullptr);
  });
  // Held until the flood's memory has been read, so that the long strings
  // come after.
  SoupServerMessage* flooded = nullptr;
  portal.add_handler("/flooded", [&](SoupServerMessage* message) {
    soup_server_message_set_status(message, 204, nullptr);
    soup_server_message_pause(message);
    flooded = message;
  });
  AppProcess app(KESTROVA_TEST_PORTAL_APP,
                 AppProcess::Options{.environment = {{"KESTROVA_TEST_PORTAL_LOGIN", portal.url("/login")},
                                                     {"KESTROVA_TEST_PORTAL_CERTIFICATE", portal.certificate_file()}}});
  ASSERT_TRUE(wait_until([&] { return answers > 0; })) << app.standard_error();
  const long start_kib = resident_set(app.pid()).now_kib;

  // Each request is answered within the bound, throughout.
  using Clock = std::chrono::steady_clock;
  Clock::duration longest{};
  const auto next_answer = [&] {
    const int seen = answers;
    const auto asked = Clock::now();
    const bool answered = wait_until([&] { return answers > seen; }, AnswerBound);
    longest = std::max(longest, Clock::now() - asked);
    return answered;
  };
  const auto ms = [](Clock::duration duration) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
  };
  while (!flooded) ASSERT_TRUE(next_answer()) << "answers: " << answers;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(next_answer()) << "answers: " << answers;
  const long flood_grown_kib = resident_set(app.pid()).peak_kib - start_kib;
  EXPECT_LE(flood_grown_kib, FloodMemoryBoundKib);
  std::printf("the flood: the longest wait for an answer %lld ms; the app grew by at most %ld MiB\n", ms(longest),
              flood_grown_kib / 1024);

  // The strings of 256 MiB, in the flood.
  longest = {};
  soup_server_message_unpause(flooded);
  while (portal.request_count("/huge-posted") == 0) ASSERT_TRUE(next_answer()) << "answers: " << answers;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(next_answer()) << "answers: " << answers;
  EXPECT_EQ(portal.request_count("/wrong-answer"), 0);
  std::printf("the long strings: the longest wait %lld ms; the app grew by at most %ld MiB\n", ms(longest),
              (resident_set(app.pid()).peak_kib - start_kib) / 1024);

  // While the frame floods on.
  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  const auto signalled = Clock::now();
  const auto status = app.wait_for_exit(EndBound);
  ASSERT_TRUE(status) << "the app did not end at once";
  std::printf("SIGTERM: ended after %lld ms\n", ms(Clock::now() - signalled));
  EXPECT_EQ(status->code, 0);
  EXPECT_FALSE(status->signal);
  const std::string said = app.standard_error();
  for (const char* line : {"kestrova: dropped a page request with a wrong invoke key",
                           "kestrova: dropped a script message from a page that sends more than the bridge handles"}) {
    EXPECT_NE(said.find(line), std::string::npos) << line << " in:\n" << said;
  }
}

}  // namespace
}  // namespace kestrova::testing
