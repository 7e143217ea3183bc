/*
 * Checks the ipc scheme through which pages send commands as HTTP-like requests.
 * serve_request_scheme() checks method, headers and body, hands a well-formed request to
 * PageRequestHandler, and gives the outcome to a SchemeResponder, which either answers or lets the
 * request go. Malformed requests get a plain-text 405 or 500, while commands that ran or were
 * refused get a 200 with the outcome in a result header. settle_by_head() decides what it can
 * before a body is read. The fixture collects answers in a list and counts the requests let go in
 * abandoned_.
 */
#include "shell/bridge/request_scheme.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_page_host.h"
#include "settings/app_settings.h"
#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_json.h"

namespace kestrova::shell {
namespace {

const InvokeKey Key = InvokeKey::from_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

// A fixed reply, so a body of "0.1.0" in quotes shows that the command really ran.
const Command answer_version =
    immediate([](const CommandCall&) -> Result<nlohmann::json> { return nlohmann::json("0.1.0"); });

// A missing header reads as "<absent>", which keeps it apart from an empty one and makes the
// failure message plain.
std::string header(const core::HttpResponse& response, std::string_view name) {
  return std::string(core::find_header(response.headers, name).value_or("<absent>"));
}

// Works on its own copy, so the caller's headers stay intact. Names are compared exactly here, so
// pass the spelling that post() uses.
core::HttpHeaders without(core::HttpHeaders headers, std::string_view name) {
  std::erase_if(headers, [&](const auto& h) { return h.first == name; });
  return headers;
}

// Removes the old entry first; otherwise the request would carry two values for one name, and the
// result would depend on which is found first.
core::HttpHeaders with(core::HttpHeaders headers, std::string_view name, std::string value) {
  headers = without(std::move(headers), name);
  headers.emplace_back(name, std::move(value));
  return headers;
}

// `inner` inside `depth` arrays, or objects when `open` is "{\"a\":".
std::string nested(std::size_t depth, std::string_view inner = "0", std::string_view open = "[",
                   std::string_view close = "]") {
  // For example, nested(2) gives [[0]], and two levels of objects give {"a":{"a":0}}.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

class RequestSchemeTest : public ::testing::Test {
 protected:
  // A well-formed request for `command` from a page on `origin`.
  core::HttpRequest post(std::string command = "plugin:app|version", std::string origin = "kestrova://localhost") {
    // The command goes into the URL as given, so a test can pass it raw or percent-encoded. The
    // headers are complete; a test that wants a fault takes one away or replaces it.
    return {"POST",
            "ipc://localhost/" + command,
            {{std::string(KeyHeader), Key.text()},
             {"Origin", origin},
             {std::string(CallbackHeader), "1"},
             {std::string(ErrorHeader), "2"},
             {"Content-Type", "application/json"}},
            "{}"};
  }

  // Serves `request` from web view "main" (or from none) with `handler`
  // and returns every answer; abandoned_ counts requests let go unanswered.
  std::vector<core::HttpResponse> serve(const core::HttpRequest& request, bool web_view = true,
                                        const PageRequestHandler* handler = nullptr) {
    std::vector<core::HttpResponse> answers;
    std::optional<RequestSource> source;
    // Without a web view the source stays empty, as for a request whose web view cannot be found.
    if (web_view) source.emplace(RequestSource{host_, "main", "main"});
    serve_request_scheme(request, source, handler ? *handler : handler_, responder(answers));
    return answers;
  }
  // Holds a reference to `answers`, so that list must live as long as any copy of the responder
  // that may still answer.
  SchemeResponder responder(std::vector<core::HttpResponse>& answers) {
    return SchemeResponder([&](core::HttpResponse response) { answers.push_back(std::move(response)); },
                           [this] { ++abandoned_; });
  }

  FakePageHost host_;
  // Uses the application's real permission set, so the refusals expected below depend on its
  // grants. The one command is app|version and there are no bare ones, so a bare key from a local
  // page is "not found".
  PageRequestHandler handler_{Key, settings::app_settings().permission_set, {{"app", {{"version", answer_version}}}}, {}};
  int abandoned_ = 0;
};

// Each case spoils one thing in a request that would otherwise succeed, so the body must name
// exactly that fault. A wrong method gives 405 and everything else 500.
TEST_F(RequestSchemeTest, RefusesMalformedRequestsWithTheirReason) {
  const auto good = post();
  // Callback ids must fit in 32 unsigned bits: 4294967296 is 2^32, one past the largest. A control
  // character or a non-ASCII byte in a header counts as "not text" and is reported before the
  // number is looked at, as "1\x7F" shows.
  const struct {
    std::string name;
    core::HttpRequest request;
    int status;
    std::string body;
  } cases[] = {
      {"GET", {"GET", good.url, good.headers, ""}, 405, "only POST and OPTIONS are allowed"},
      {"PUT", {"PUT", good.url, good.headers, "{}"}, 405, "only POST and OPTIONS are allowed"},
      {"no key", {"POST", good.url, without(good.headers, KeyHeader), "{}"}, 500, "missing Kestrova-Invoke-Key header"},
      {"key not text",
       {"POST", good.url, with(good.headers, KeyHeader, "a\x01"), "{}"},
       500,
       "Kestrova-Invoke-Key header value must be a string"},
      {"no Origin", {"POST", good.url, without(good.headers, "Origin"), "{}"}, 500, "missing Origin header"},
      {"Origin not text",
       {"POST", good.url, with(good.headers, "Origin", "https://\xC3\xA9.example"), "{}"},
       500,
       "Origin header value must be a string"},
      {"bad Origin", {"POST", good.url, with(good.headers, "Origin", "not a url"), "{}"}, 500,
       "Origin header is not a valid URL"},
      {"no callback", {"POST", good.url, without(good.headers, CallbackHeader), "{}"}, 500,
       "missing Kestrova-Callback header"},
      {"callback a", {"POST", good.url, with(good.headers, CallbackHeader, "a"), "{}"}, 500,
       "Kestrova-Callback header value must be a numeric string"},
      {"callback 4294967296", {"POST", good.url, with(good.headers, CallbackHeader, "4294967296"), "{}"}, 500,
       "Kestrova-Callback header value must be a numeric string"},
      {"callback -1", {"POST", good.url, with(good.headers, CallbackHeader, "-1"), "{}"}, 500,
       "Kestrova-Callback header value must be a numeric string"},
      {"callback empty", {"POST", good.url, with(good.headers, CallbackHeader, ""), "{}"}, 500,
       "Kestrova-Callback header value must be a numeric string"},
      {"callback ++7", {"POST", good.url, with(good.headers, CallbackHeader, "++7"), "{}"}, 500,
       "Kestrova-Callback header value must be a numeric string"},
      {"callback not text", {"POST", good.url, with(good.headers, CallbackHeader, "1\x7F"), "{}"}, 500,
       "Kestrova-Callback header value must be a string"},
      {"no error", {"POST", good.url, without(good.headers, ErrorHeader), "{}"}, 500, "missing Kestrova-Error header"},
      {"error x", {"POST", good.url, with(good.headers, ErrorHeader, "x"), "{}"}, 500,
       "Kestrova-Error header value must be a numeric string"},
      {"text/plain", {"POST", good.url, with(good.headers, "Content-Type", "text/plain"), "{}"}, 500,
       "content type text/plain is not implemented"},
      {"no content type", {"POST", good.url, without(good.headers, "Content-Type"), "{}"}, 500,
       "content type  is not implemented"},
  };
  for (const auto& c : cases) {
    const auto answers = serve(c.request);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].status, c.status) << c.name;
    EXPECT_EQ(answers[0].body, c.body) << c.name;
    EXPECT_EQ(header(answers[0], "Content-Type"), "text/plain") << c.name;
    // Refusals carry these headers too; without them the browser would keep the reason from a page
    // of another origin.
    EXPECT_EQ(header(answers[0], "Access-Control-Allow-Origin"), "*") << c.name;
    EXPECT_EQ(header(answers[0], "Access-Control-Expose-Headers"), ResultHeader) << c.name;
  }
}

TEST_F(RequestSchemeTest, BadJsonFailsWithTheParsersMessage) {
  auto request = post();
  // The text ends where a value should follow, so the parser fails at the end of the input.
  request.body = "{\"a\":";
  const auto answers = serve(request);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_NE(answers[0].body.find("parse error"), std::string::npos) << answers[0].body;
}

// A browser sends this preflight by itself, without the page's key or its other headers, so it
// must be answered with no key and no web view.
TEST_F(RequestSchemeTest, OptionsAllowsAnyHeaderFromAnyOrigin) {
  const auto answers = serve({"OPTIONS", "ipc://localhost/x", {}, ""}, false);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(answers[0].body, "");
  EXPECT_EQ(header(answers[0], "Access-Control-Allow-Headers"), "*");
  EXPECT_EQ(header(answers[0], "Access-Control-Allow-Origin"), "*");
}

// The request is the one that succeeds elsewhere, so the missing web view alone accounts for the
// failure.
TEST_F(RequestSchemeTest, PostWithoutItsWebViewFails) {
  const auto answers = serve(post(), false);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_EQ(answers[0].body, "failed to acquire webview reference");
}

// A refused or unknown command is still a 200: the transport worked, and the result header says
// "error" with the message as a JSON string. A script must therefore read that header, not the
// status.
TEST_F(RequestSchemeTest, AnswersCommandsWithTheResultHeader) {
  const struct {
    std::string name;
    core::HttpRequest request;
    std::string result;
    std::string body;
  } cases[] = {
      {"local, percent-encoded key", post("plugin%3Aapp%7Cversion"), "ok", "\"0.1.0\""},
      {"callback +7", [&] {
         auto r = post();
         // One leading plus is accepted, while "++7" is refused above.
         r.headers = with(r.headers, CallbackHeader, "+7");
         return r;
       }(), "ok", "\"0.1.0\""},
      {"charset parameter", [&] {
         auto r = post();
         // The media type is matched without regard to case, and its parameters are ignored.
         r.headers = with(r.headers, "Content-Type", "Application/JSON; charset=utf-8");
         return r;
       }(), "ok", "\"0.1.0\""},
      {"empty JSON body", [&] {
         auto r = post();
         // An empty body counts as a request without arguments, although empty text is not valid
         // JSON.
         r.body.clear();
         return r;
       }(), "ok", "\"0.1.0\""},
      {"portal page", post("plugin%3Awindow%7Ctitle", "https://portal.kestrova.health"), "error",
       "\"Command plugin:window|title not allowed by ACL\""},
      {"portal page, bare key", post("nosuch", "https://portal.kestrova.health"), "error",
       "\"Command nosuch not allowed by ACL\""},
      {"local page, bare key", post("nosuch"), "error", "\"Command nosuch not found\""},
  };
  for (const auto& c : cases) {
    const auto answers = serve(c.request);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].status, 200) << c.name;
    EXPECT_EQ(header(answers[0], ResultHeader), c.result) << c.name;
    EXPECT_EQ(header(answers[0], "Content-Type"), "application/json") << c.name;
    EXPECT_EQ(answers[0].body, c.body) << c.name;
    EXPECT_EQ(header(answers[0], "Access-Control-Allow-Origin"), "*") << c.name;
  }
}

TEST(SchemeAnswer, CarriesBytesAsOctetStream) {
  // The length is given because the bytes begin with a zero; built from the literal alone, the
  // string would be empty.
  const auto answer = scheme_answer(Reply::success(Bytes{std::string("\x00\xFF", 2)}));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(header(answer, ResultHeader), "ok");
  EXPECT_EQ(header(answer, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(answer.body, std::string("\x00\xFF", 2));
}

// The octet-stream content type skips JSON parsing, and the command finds the bytes unchanged in
// its arguments.
TEST_F(RequestSchemeTest, RawBodiesReachTheCommandAsBytes) {
  PageBody seen;
  PageRequestHandler handler(Key, settings::app_settings().permission_set,
                             {{"app", {{"version", [&](const CommandCall& call, Respond respond) {
                                          // Keeps the arguments for the comparison after serve().
                                          // That works because this command answers before serve()
                                          // returns.
                                          seen = call.args;
                                          respond(Reply::success(nullptr));
                                        }}}}},
                             {});
  auto request = post();
  request.headers = with(request.headers, "Content-Type", "application/octet-stream");
  request.body = std::string("\x01\x00\x02", 3);
  ASSERT_EQ(serve(request, true, &handler).size(), 1u);
  // The zero in the middle shows that the body is carried by its length and not cut at the first
  // zero.
  EXPECT_EQ(seen, PageBody(Bytes{std::string("\x01\x00\x02", 3)}));
}

// Without a body, only a stated "0" proves that none was sent; anything else, even no statement,
// is taken as a dropped body. With a body, a readable length must match exactly (17 against 16
// fails), and an unreadable one such as "-1" is treated as not stated.
TEST(BodyAsSent, TheStatedLengthTellsAnEmptyBodyFromADroppedOne) {
  // One byte past the limit. Such a body passes this check whatever length is stated, which leaves
  // the refusal to the size limit.
  const std::size_t over = MaxPageRequestBytes + 1;
  const struct {
    const char* name;
    std::optional<std::string> stated;
    std::optional<std::size_t> received;
    bool as_sent;
  } cases[] = {
      {"stated empty, no body", "0", std::nullopt, true},
      {"stated empty, an empty body", "0", 0, true},
      {"stated, as many bytes", "17", 17, true},
      {"stated, no body: dropped", "17", std::nullopt, false},
      {"stated, fewer bytes", "17", 16, false},
      {"stated, more bytes", "17", 18, false},
      {"not stated, no body", std::nullopt, std::nullopt, false},
      {"not stated, a body", std::nullopt, 0, true},
      {"a sign is not a length", "+0", std::nullopt, false},
      {"a negative length is not one", "-1", 0, true},
      {"text after the digits", "0 ", std::nullopt, false},
      {"an empty value", "", std::nullopt, false},
      {"too large to be a length", "99999999999999999999999", 5, true},
      {"past the limit, whatever is stated: its size settles it", "17", over, true},
  };
  for (const auto& c : cases) {
    core::HttpHeaders headers{{"Content-Type", "application/json"}};
    // Added only when stated, because a missing header and an empty value are separate cases.
    if (c.stated) headers.emplace_back(std::string(BodyLengthHeader), *c.stated);
    EXPECT_EQ(body_as_sent(headers, c.received), c.as_sent) << c.name;
  }
}

// A wrong key gets no answer at all, not even an error, and the request is let go at once instead
// of staying pending. The log line must not repeat the key that was sent or give away the right
// one.
TEST_F(RequestSchemeTest, WrongKeyGetsNoAnswerAndALineWithoutEitherKey) {
  auto request = post();
  const std::string wrong = "0000000000000000000X";
  request.headers = with(request.headers, KeyHeader, wrong);
  ::testing::internal::CaptureStderr();
  const auto answers = serve(request);
  const auto line = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(abandoned_, 1) << "let go at once";
  EXPECT_EQ(line, "kestrova: dropped a page request with a wrong invoke key\n");
  EXPECT_EQ(line.find(wrong), std::string::npos);
  EXPECT_EQ(line.find(Key.text()), std::string::npos);
}

// Each request goes through settle_by_head() and then in full through serve_request_scheme().
// Where the head settles it, the unparsable body must not show in the answer. Where the command
// would run, the head leaves it open and the full path reports the parse error.
TEST_F(RequestSchemeTest, WhatTheHeadSettlesIsSettledWithoutTheBody) {
  // A body that does not parse: the answer shows whether it was read.
  const struct {
    std::string name;
    std::string key;
    std::string origin;
    std::string command;
    std::string body;
    // Whether the head alone decides. This can be true with no answer: a wrong key is settled by
    // letting the request go.
    bool settled;
    std::vector<std::string> answers;  // status and body
  } cases[] = {
      {"a wrong key, a body that does not parse", "made-up", "kestrova://localhost", "plugin:app|version", "{",
       true, {}},
      {"a command the page may not run", Key.text(), "https://portal.example", "plugin:app|version", "{", true,
       {"200 \"Command plugin:app|version not allowed by ACL\""}},
      {"a family that is not there", Key.text(), "kestrova://localhost", "plugin:nosuch|x", "{", true,
       {"200 \"Command plugin:nosuch|x not allowed by ACL\""}},
      {"a command that is not there", Key.text(), "kestrova://localhost", "nosuch", "{", true,
       {"200 \"Command nosuch not found\""}},
      {"a command that runs: its body is read", Key.text(), "kestrova://localhost", "plugin:app|version", "{",
       false, {"500 [json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing "
               "object key - unexpected end of input; expected string literal"}},
  };
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    auto request = post(c.command, c.origin);
    request.headers = with(request.headers, KeyHeader, c.key);
    request.body = c.body;
    std::vector<core::HttpResponse> settled;
    // When this returns false the request is still open, and the full path has to answer it.
    EXPECT_EQ(settle_by_head(request, RequestSource{host_, "main", "main"}, handler_, responder(settled)),
              c.settled)
        << c.name;
    std::vector<std::string> answers;
    for (const auto& answer : serve(request)) answers.push_back(std::to_string(answer.status) + " " + answer.body);
    EXPECT_EQ(answers, c.answers) << c.name;
    if (c.settled) {
      // Counts only: none for the wrong key, one for each refusal. The texts are compared on the
      // full path above.
      EXPECT_EQ(settled.size(), c.answers.size()) << c.name;
    }
  }
  ::testing::internal::GetCapturedStderr();
}

// All 1000 requests share handler_, so the repeated lines are held back. Only the line is limited;
// every request is still let go, hence the count of 1000.
TEST_F(RequestSchemeTest, AFloodOfWrongKeysWritesOneLine) {
  auto request = post();
  request.headers = with(request.headers, KeyHeader, "made-up");
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 1000; ++i) serve(request);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrova: dropped a page request with a wrong invoke key\n");
  EXPECT_EQ(abandoned_, 1000);
}

// Exactly MaxPageJsonDepth levels pass and one more is refused, with arrays and objects counted
// together. Brackets inside a string are not levels, so 100000 of them pass.
TEST_F(RequestSchemeTest, NestingDeeperThanTheCapIsMalformed) {
  const std::string too_deep = "nested deeper than " + std::to_string(MaxPageJsonDepth) + " levels";
  // The mixed case puts cap / 2 + 1 objects around cap / 2 arrays, which is one over the cap as
  // long as the cap is even; a cap of 10 gives 6 + 5 = 11. An odd cap would need another split.
  const struct {
    std::string name;
    std::string body;
    bool accepted;
  } cases[] = {
      {"arrays at the cap", nested(MaxPageJsonDepth), true},
      {"objects at the cap", nested(MaxPageJsonDepth, "0", "{\"a\":", "}"), true},
      {"brackets inside a text", "[\"" + std::string(100000, '[') + "\"]", true},
      {"arrays one deeper", nested(MaxPageJsonDepth + 1), false},
      {"objects one deeper", nested(MaxPageJsonDepth + 1, "0", "{\"a\":", "}"), false},
      {"mixed one deeper", nested(MaxPageJsonDepth / 2 + 1, nested(MaxPageJsonDepth / 2), "{\"a\":", "}"), false},
      {"200000 arrays", nested(200000), false},
      {"200000 unclosed arrays", std::string(200000, '['), false},
  };
  for (const auto& c : cases) {
    auto request = post();
    request.body = c.body;
    const auto answers = serve(request);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    if (c.accepted) {
      EXPECT_EQ(answers[0].status, 200) << c.name;
      EXPECT_EQ(answers[0].body, "\"0.1.0\"") << c.name;
    } else {
      EXPECT_EQ(answers[0].status, 500) << c.name;
      EXPECT_EQ(header(answers[0], "Content-Type"), "text/plain") << c.name;
      // The unclosed arrays get this message too, not one about a missing bracket, so the depth is
      // checked while parsing and stops it long before the end of the input.
      EXPECT_EQ(answers[0].body, "[json.exception.parse_error.101] parse error: " + too_deep) << c.name;
    }
  }
}

// The limit holds for JSON and raw bytes alike and includes the last byte: a body of exactly
// MaxPageRequestBytes is accepted. The JSON one byte over is still valid JSON, so size is the only
// reason to refuse it.
TEST_F(RequestSchemeTest, BodiesOverTheLimitAreRefused) {
  const std::string refusal = "request body is larger than " + std::to_string(MaxPageRequestBytes) + " bytes";
  // `size` counts the two quotes, so 5 gives "aaa" in quotes. It must be at least 2, or the
  // unsigned subtraction wraps around.
  const auto json_text = [](std::size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; };
  const struct {
    std::string name;
    std::string type;
    std::string body;
    bool accepted;
  } cases[] = {
      {"JSON at the limit", "application/json", json_text(MaxPageRequestBytes), true},
      {"JSON one byte over", "application/json", json_text(MaxPageRequestBytes + 1), false},
      {"bytes at the limit", "application/octet-stream", std::string(MaxPageRequestBytes, '\0'), true},
      {"bytes one byte over", "application/octet-stream", std::string(MaxPageRequestBytes + 1, '\0'), false},
  };
  for (const auto& c : cases) {
    auto request = post();
    request.headers = with(request.headers, "Content-Type", c.type);
    request.body = c.body;
    const auto answers = serve(request);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].status, c.accepted ? 200 : 500) << c.name;
    EXPECT_EQ(answers[0].body, c.accepted ? "\"0.1.0\"" : refusal) << c.name;
  }
}

// A request ends in one of two ways: it is answered, or its last Respond is destroyed unused and
// it is let go. Without the second, a command that forgets to answer would leave the page's
// request open for good.
TEST_F(RequestSchemeTest, RequestsLeftUnansweredAreLetGoWhenTheirLastAnswerGoes) {
  Respond kept;
  // Moves the answer out of the call, so the request stays open after the command has returned.
  const Command keeps = [&](const CommandCall&, Respond respond) { kept = std::move(respond); };
  // Takes its Respond by value and returns, which destroys the last copy without an answer.
  const Command drops = [](const CommandCall&, Respond) {};
  const PageRequestHandler handler(Key, settings::app_settings().permission_set,
                                   {{"app", {{"version", keeps}, {"name", drops}}}}, {});
  // The permission set must grant plugin:app|name as well; otherwise the refusal would be an
  // answer and this list would not be empty.
  EXPECT_TRUE(serve(post("plugin:app|name"), true, &handler).empty());
  EXPECT_EQ(abandoned_, 1) << "a command that drops its answer";

  abandoned_ = 0;
  // Declared here and not inside serve(), because the responder refers to this list and is used
  // after the call has returned.
  std::vector<core::HttpResponse> answers;
  serve_request_scheme(post("plugin:app|version"), RequestSource{host_, "main", "main"}, handler,
                       responder(answers));
  EXPECT_EQ(abandoned_, 0) << "a command still holding its answer";
  // Answered later from another thread, once only; then nothing is let go.
  std::thread([&] {
    // The first answer counts and the second is ignored. The thread is joined before `answers` is
    // read, so the two never touch the list at the same time.
    kept(Reply::success(nlohmann::json("late")));
    kept(Reply::success(nlohmann::json("again")));
  }).join();
  // Destroys the last copy of the answer. Since it has been used, abandoned_ must stay at 0.
  kept = nullptr;
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].body, "\"late\"");
  EXPECT_EQ(abandoned_, 0);
}

}  // namespace
}  // namespace kestrova::shell
