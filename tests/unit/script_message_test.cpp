/*
 * Posts script messages to receive_script_message and checks, script by script, what the page gets
 * back: an answer through run_callback, a console error, or nothing. The fixture keeps one host,
 * handler, budget and hand-moved clock per test, and its receive helpers collect the scripts that
 * each post produces. Message texts start from one valid message, from which a case removes,
 * replaces or pads a single part, so that the outcome can be put down to that part. Dropped
 * messages are also checked by the line they leave on stderr. The remaining tests call the string
 * search and the two functions that choose the URL a message is judged by directly, without the
 * fixture.
 */
#include "shell/bridge/script_message.h"

#include <gtest/gtest.h>

#include "fake_page_host.h"
#include "settings/app_settings.h"
#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_json.h"
#include "text_message.h"

namespace kestrova::shell {
namespace {

using nlohmann::json;

// Both ends share this key: make_handler() gives it to the handler and message() writes its text
// form into the post, so a message passes the key check unless a case alters that member.
const InvokeKey Key = InvokeKey::from_bytes({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6});
constexpr std::string_view LocalPage = "kestrova://localhost/index.html";
constexpr std::string_view PortalPage = "https://portal.kestrova.health/home";

// A complete message that the handler answers when it comes from LocalPage. The callback and error
// ids differ, so the expected script shows which path was taken: 11 for success, 22 for refusal.
json message(std::string cmd = "plugin:app|version") {
  return {{"cmd", cmd},
          {"callback", 11},
          {"error", 22},
          {"payload", json::object()},
          {"options", {{"customProtocolIpcBlocked", true}}},
          {std::string(KeyField), Key.text()}};
}

// Takes the message by value, so the caller's copy keeps the field. Erasing a field that isn't
// there changes nothing.
json without(json value, const std::string& field) {
  value.erase(field);
  return value;
}

// Overwrites the field, or adds it when the object has none.
json with(json value, const std::string& field, json v) {
  value[field] = std::move(v);
  return value;
}

// The two commands cover both kinds of answer: version returns a JSON result, and join calls
// respond itself with raw bytes. What each page may call comes from the app's own permission set,
// so the refusal case depends on those settings.
PageRequestHandler make_handler() {
  return {Key,
          settings::app_settings().permission_set,
          {{"app", {{"version", immediate([](const CommandCall&) -> Result<json> { return json("0.1.0"); })}}},
           {"path", {{"join", [](const CommandCall&, Respond respond) {
                        // The byte 0xFF can't occur in UTF-8, so this answer can't pass as text;
                        // the page is expected to get the list [1,255].
                        respond(Reply::success(Bytes{std::string("\x01\xFF", 2)}));
                      }}}}},
          {}};
}

class ScriptMessageTest : public ::testing::Test {
 protected:
  // The scripts the page gets for `message` posted from `page`, a second
  // after the last, so that the budget holds a second's worth.
  std::vector<std::string> receive(const PostedMessage& message, std::string_view page = LocalPage) {
    // The clock moves before the post, not after it, so a receive() that follows a run of
    // receive_now() calls already falls in a new second.
    now_ += std::chrono::seconds(1);
    return receive_now(message, page);
  }
  // Lets the case tables hold plain strings; the text is wrapped and takes the same path, clock
  // step included.
  std::vector<std::string> receive(std::string text, std::string_view page = LocalPage) {
    return receive(TextMessage(std::move(text)), page);
  }
  // The same at the time of the last, to `handler` if given.
  std::vector<std::string> receive_now(const PostedMessage& message, std::string_view page = LocalPage,
                                       const PageRequestHandler* handler = nullptr) {
    // The callback below refers to this local, so a handler used here must answer before
    // receive_script_message returns. Both commands of make_handler() do.
    std::vector<std::string> scripts;
    receive_script_message(message, page, budget_, now_, RequestSource{host_, "main", "main"},
                           handler ? *handler : handler_,
                           [&](std::string script) { scripts.push_back(std::move(script)); });
    return scripts;
  }

  FakePageHost host_;
  PageRequestHandler handler_ = make_handler();
  // GoogleTest builds a new fixture for each test, so what one test spends of the budget, and how
  // far it moves the clock, doesn't reach the next.
  MessageBudget budget_;
  MessageBudget::Clock::time_point now_{};
};

TEST_F(ScriptMessageTest, AnswersThroughRunCallback) {
  const struct {
    std::string name;
    json message;
    std::string_view page;
    std::string script;
  } cases[] = {
      {"success", message(), LocalPage, "window[\"__KESTROVA_INTERNALS__\"].run_callback(11, \"0.1.0\")"},
      {"bytes", message("plugin:path|join"), LocalPage, "window[\"__KESTROVA_INTERNALS__\"].run_callback(11, [1,255])"},
      {"refusal", message(), PortalPage,
       "window[\"__KESTROVA_INTERNALS__\"].run_callback(22, \"Command plugin:app|version not allowed by ACL\")"},
      {"bare key", message("nosuch"), LocalPage,
       "window[\"__KESTROVA_INTERNALS__\"].run_callback(22, \"Command nosuch not found\")"},
      {"no options", without(message(), "options"), LocalPage,
       "window[\"__KESTROVA_INTERNALS__\"].run_callback(11, \"0.1.0\")"},
      {"headers", with(message(), "options", {{"headers", {{"X-A", "b"}}}}), LocalPage,
       "window[\"__KESTROVA_INTERNALS__\"].run_callback(11, \"0.1.0\")"},
  };
  for (const auto& c : cases) {
    // Comparing whole vectors also checks the count: a second script, or none, fails the case.
    EXPECT_EQ(receive(c.message.dump(), c.page), std::vector{c.script}) << c.name;
  }
}

// Each text breaks one rule, and the reason is looked for as a part of the console error, since
// the parser's own wording surrounds some of them. The id 4294967296 is 2^32, one more than an
// unsigned 32-bit integer holds. The text that isn't JSON has no key either, yet it is reported
// rather than dropped: a parse error comes before the key check.
TEST_F(ScriptMessageTest, MalformedMessagesGetOneConsoleError) {
  const struct {
    std::string name;
    std::string text;
    std::string reason;
  } cases[] = {
      {"not JSON", "hello", "parse error"},
      {"no cmd", without(message(), "cmd").dump(), "cmd must be a string"},
      {"callback negative", with(message(), "callback", -1).dump(), "callback must be an unsigned 32-bit integer"},
      {"callback too big", with(message(), "callback", 4294967296).dump(), "callback must be an unsigned 32-bit integer"},
      {"callback fraction", with(message(), "callback", 1.5).dump(), "callback must be an unsigned 32-bit integer"},
      {"error text", with(message(), "error", "2").dump(), "error must be an unsigned 32-bit integer"},
      {"no payload", without(message(), "payload").dump(), "payload is missing"},
      {"options list", with(message(), "options", json::array()).dump(), "options must be an object"},
      {"blocked text", with(message(), "options", {{"customProtocolIpcBlocked", "yes"}}).dump(),
       "options.customProtocolIpcBlocked must be a boolean"},
      {"header number", with(message(), "options", {{"headers", {{"a", 1}}}}).dump(),
       "options.headers values must be strings"},
  };
  for (const auto& c : cases) {
    const auto scripts = receive(c.text);
    // An ASSERT, because the next lines read scripts[0], which an empty vector doesn't have.
    ASSERT_EQ(scripts.size(), 1u) << c.name;
    EXPECT_TRUE(scripts[0].starts_with("console.error(\"invalid page request message: ")) << scripts[0];
    EXPECT_NE(scripts[0].find(c.reason), std::string::npos) << c.name << ": " << scripts[0];
  }
}

// `message()` with `payload` written in as text.
std::string with_payload_text(const std::string& payload) {
  // Works on text rather than on a json value so that the payload may be something no json value
  // can hold, such as unclosed brackets. The search relies on dump() writing no spaces and on
  // message() having an empty object as its payload.
  auto text = message().dump();
  const std::string empty = "\"payload\":{}";
  return text.replace(text.find(empty), empty.size(), "\"payload\":" + payload);
}

// `message()` of `size` bytes or just over, its payload a text of `pad`s.
std::string padded(std::size_t size, const std::string& pad = "a") {
  // The quotes of the empty text are already counted here, so each byte of padding adds exactly
  // one byte to the message. The size asked for must be at least this length, as the subtraction
  // below is unsigned and would wrap.
  const auto bare = with_payload_text("\"\"");
  // With a one-byte pad the result has exactly the size asked for. With a two-byte pad an odd gap
  // ends one over: a gap of 801 bytes takes 401 pads, which is 802 bytes.
  std::string padding;
  while (padding.size() < size - bare.size()) padding += pad;
  return with_payload_text("\"" + padding + "\"");
}

// The script for a default message() that succeeds. DeepMessagesAreMalformed also compares against
// it to tell an expected answer from an expected reason.
const std::string Answered = "window[\"__KESTROVA_INTERNALS__\"].run_callback(11, \"0.1.0\")";

TEST_F(ScriptMessageTest, DeepMessagesAreMalformed) {
  // arrays(3) gives "[[[]]]".
  const auto arrays = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The message object itself is the first level.
  const std::size_t payload_cap = MaxPageJsonDepth - 1;
  // With the limit of 128 named in the error, 127 arrays in the payload still pass, while 128 plus
  // the message object make 129 levels and fail. The unclosed arrays are reported as too deep and
  // not as a syntax error, so reading stops at the limit, before the missing brackets matter.
  const struct {
    std::string name;
    std::string text;
    std::string outcome;  // the answer, or the reason in the console error
  } cases[] = {
      {"payload at the cap", with_payload_text(arrays(payload_cap)), Answered},
      {"payload one deeper", with_payload_text(arrays(payload_cap + 1)), "nested deeper than 128 levels"},
      {"200000 arrays", std::string(200000, '[') + std::string(200000, ']'), "nested deeper than 128 levels"},
      {"200000 unclosed arrays in the payload", with_payload_text(std::string(200000, '[')),
       "nested deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    const auto scripts = receive(c.text);
    ASSERT_EQ(scripts.size(), 1u) << c.name;
    if (c.outcome == Answered) {
      EXPECT_EQ(scripts[0], Answered) << c.name;
    } else {
      EXPECT_TRUE(scripts[0].starts_with("console.error(\"invalid page request message: ")) << c.name;
      EXPECT_NE(scripts[0].find(c.outcome), std::string::npos) << c.name << ": " << scripts[0];
    }
  }
}

// The search has three outcomes: the string, an empty optional when the outermost value has no
// such string member, and an error when the text doesn't parse. Of repeated members the last
// counts, even when it is a number and so leaves nothing to find. The text is read to its end: the
// unclosed object has its member in full, but still fails at column 9, just after its eight
// characters.
TEST(FindPageJsonString, FindsTheOutermostMemberAsTheParsedDocumentHasIt) {
  const struct {
    std::string text;
    Result<std::optional<std::string>> found;
  } cases[] = {
      {R"({"k":"v","a":[1,{"k":"inner"}]})", std::optional<std::string>("v")},
      {R"({"a":{"k":"inner"},"k":"outer"})", std::optional<std::string>("outer")},
      {R"({"k":"first","k":"last"})", std::optional<std::string>("last")},
      {R"({"k":"text","k":5})", std::optional<std::string>()},
      {R"({"k":["v"]})", std::optional<std::string>()},
      {R"({"a":"k"})", std::optional<std::string>()},
      {R"(["k","v"])", std::optional<std::string>()},
      {R"("k")", std::optional<std::string>()},
      {R"({"k":"v")", Error{"[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while "
                            "parsing object - unexpected end of input; expected '}'"}},
      {"{\"k\":\"v\",\"a\":" + std::string(200, '[') + "}",
       Error{"[json.exception.parse_error.101] parse error: nested deeper than 128 levels"}},
  };
  for (const auto& c : cases) {
    const auto found = find_page_json_string(c.text, "k");
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.text;
    if (found) {
      // Both sides are still optionals after one dereference, so "nothing found" is compared here
      // as well.
      EXPECT_EQ(*found, *c.found) << c.text;
    } else {
      EXPECT_EQ(found.error().message, c.found.error().message) << c.text;
    }
  }
}

TEST_F(ScriptMessageTest, AWrongKeyIsFoundBeforeTheMessageIsBuilt) {
  // Four mebibytes of empty objects: a parsed document of them would take
  // some 150 MiB; one that is dropped takes nothing.
  std::string many = "[{}";
  while (many.size() < MaxPageRequestBytes - 200) many += ",{}";
  many += "]";
  auto text = with_payload_text(many);
  // The same text with the right key is answered first, which shows that the key alone causes the
  // drop below.
  const auto right = receive(text);
  EXPECT_EQ(right, std::vector<std::string>{"window[\"__KESTROVA_INTERNALS__\"].run_callback(11, \"0.1.0\")"});

  text.replace(text.find(Key.text()), Key.text().size(), "WRONGWRONGWRONGWRONG");
  ::testing::internal::CaptureStderr();
  const auto wrong = receive(text);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrova: dropped a page request with a wrong invoke key\n");
  EXPECT_TRUE(wrong.empty());
}

// Both posts end without any script, not even the console error that a malformed message gets.
TEST_F(ScriptMessageTest, IgnoresWhatItCannotTrust) {
  EXPECT_TRUE(receive(TextMessage()).empty()) << "not a string";
  EXPECT_TRUE(receive(message().dump(), "not a url").empty()) << "page URL does not parse";
}

// Any script that reaches the handler can post, a frame without the page
// scripts too: a message without the key is dropped as one with a wrong key
// is, however it lacks it, before its document is built.
TEST_F(ScriptMessageTest, AMessageWithoutTheKeyIsDroppedWithTheWrongKeyLine) {
  const std::string field(KeyField);
  const std::string wrong = "WRONGWRONGWRONGWRONG";
  auto then_a_number = message().dump();
  // Inserts before the closing brace, so the member appears twice, first with the right key and
  // then with 0. The last one counts, so the message has no usable key.
  then_a_number.insert(then_a_number.size() - 1, ",\"" + field + "\":0");
  // The loop stops at most 8 bytes below the limit and the ending adds 4, so this message is small
  // enough to reach the key check.
  std::string keyless = R"({"cmd":"x","callback":1,"error":2,"payload":[)";
  while (keyless.size() < MaxPageRequestBytes - 10) keyless += "[],";
  keyless += "[]]}";
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"a wrong key", with(message(), field, wrong).dump()},
      {"no key member", without(message(), field).dump()},
      {"a number", with(message(), field, 0).dump()},
      {"null", with(message(), field, nullptr).dump()},
      {"an empty text", with(message(), field, "").dump()},
      {"an array holding the key", with(message(), field, json::array({Key.text()})).dump()},
      {"the key, then a number under its name", then_a_number},
      {"the key only inside the payload", with(without(message(), field), "payload", {{field, Key.text()}}).dump()},
      {"not an object", "[1]"},
      {"the key as the whole message", "\"" + Key.text() + "\""},
      {"four MiB of empty arrays and no key", keyless},
  };
  for (const auto& c : cases) {
    // A handler of its own, whose line is not held back for the last one's.
    const auto handler = make_handler();
    // receive_now() leaves the clock alone and the cases share budget_, so the time is moved by
    // hand here. receive() can't be used, as it doesn't take a handler.
    now_ += std::chrono::seconds(1);
    ::testing::internal::CaptureStderr();
    const auto scripts = receive_now(TextMessage(c.text), LocalPage, &handler);
    const auto line = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(scripts.empty()) << c.name;
    EXPECT_EQ(line, "kestrova: dropped a page request with a wrong invoke key\n") << c.name;
    // Neither the key that was sent nor the real one may show up in the log.
    EXPECT_EQ(line.find(wrong), std::string::npos);
    EXPECT_EQ(line.find(Key.text()), std::string::npos);
  }
}

// A message the engine holds but must not hand over.
class UnreadMessage final : public PostedMessage {
 public:
  explicit UnreadMessage(std::size_t length) : length_(length) {}
  std::optional<std::size_t> length() const override { return length_; }
  // Marks the running test as failed without stopping it, then returns an empty text so that the
  // caller can carry on.
  std::string text() const override {
    ADD_FAILURE() << "the text of a message of " << length_ << " code units was asked for";
    return {};
  }

 private:
  std::size_t length_;
};

// UTF-8 takes a byte or more for each UTF-16 code unit: a message longer
// than the limit in code units is refused before its text is asked for.
TEST_F(ScriptMessageTest, AMessageOverTheLimitIsRefusedByItsLengthUnconverted) {
  const std::string too_large = "console.error(\"invalid page request message: message is larger than 4194304 bytes\")";
  // Each pad is two bytes in UTF-8 but one code unit in UTF-16, so the length is only about half
  // the byte count. The assertion below makes sure that the length check lets this message
  // through, leaving the refusal to the byte count after conversion.
  const auto two_bytes_each = padded(MaxPageRequestBytes + 2, "\u00e9");
  ASSERT_LE(*TextMessage(two_bytes_each).length(), MaxPageRequestBytes);
  const struct {
    std::string name;
    std::string text;
    // Zero when the length alone decides; one when the text has to be converted, whether it is
    // then answered or found too large.
    int conversions;
    std::string script;
  } cases[] = {
      {"at the limit", padded(MaxPageRequestBytes), 1, Answered},
      {"a code unit over it", padded(MaxPageRequestBytes + 1), 0, too_large},
      {"within it in code units, over it in UTF-8", two_bytes_each, 1, too_large},
  };
  for (const auto& c : cases) {
    // Named rather than passed as a temporary, because its conversion count is read after the
    // post.
    const TextMessage posted(c.text);
    EXPECT_EQ(receive(posted), std::vector{c.script}) << c.name;
    EXPECT_EQ(posted.conversions(), c.conversions) << c.name;
  }
  // Only the length is claimed, 268435456 code units; no text of that size is ever made.
  EXPECT_EQ(receive(UnreadMessage(std::size_t{256} << 20)), std::vector{too_large}) << "256 MiB";
}

TEST_F(ScriptMessageTest, MessagesOverTheBudgetAreDroppedUnread) {
  const auto text = message().dump();
  // The clock moves once and then stands still, so all the posts up to the last receive() fall in
  // the same instant and draw on one second's budget.
  now_ += std::chrono::seconds(1);
  for (std::size_t i = 0; i < MessagesPerSecond; ++i) {
    ASSERT_EQ(receive_now(TextMessage(text)), std::vector{Answered}) << i;
  }
  ::testing::internal::CaptureStderr();
  // This length is within the limit, so only the spent budget keeps the text from being asked for.
  EXPECT_TRUE(receive_now(UnreadMessage(text.size())).empty());
  // By its length this message would get the console error for large messages. That it gets
  // nothing shows that the budget is checked before the size.
  EXPECT_TRUE(receive_now(UnreadMessage(std::size_t{256} << 20)).empty()) << "not even refused";
  // Two messages were dropped but one line is expected, so a page that floods the bridge doesn't
  // flood the log too.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kestrova: dropped a script message from a page that sends more than the bridge handles in a second\n");
  EXPECT_EQ(receive(TextMessage(text)), std::vector{Answered}) << "a second later";
}

// When both pages are local the committed one is returned, even if the active one has another
// path. Otherwise the one that isn't local is returned, whichever side it is on, so a message sent
// while the page changes never gains local rights from the other page.
TEST(ScriptMessageUrl, IsLocalOnlyWhenBothPagesAre) {
  const struct {
    std::string_view committed;
    std::string_view active;
    std::string_view judged;
  } cases[] = {
      {LocalPage, LocalPage, LocalPage},
      {LocalPage, "kestrova://localhost/other", LocalPage},
      {LocalPage, PortalPage, PortalPage},
      {PortalPage, LocalPage, PortalPage},
      {PortalPage, PortalPage, PortalPage},
      {LocalPage, "", ""},
      {"", LocalPage, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_message_url(c.committed, c.active), c.judged) << c.committed << " / " << c.active;
  }
}

// A frame holds its URL, then the scheme, host and port of its origin, where port 0 stands for the
// scheme's default. The URL is kept only if it agrees with that origin; otherwise the origin
// itself is written out as a URL ending in a slash, and without a usable origin host there is no
// result. So a URL with port 8443 and an origin with port 0 differ and give the origin, while no
// port in the URL and 443 in an https origin agree. Hosts match regardless of case, and IPv6 hosts
// with or without brackets.
TEST(MessageFrameUrl, AFrameIsJudgedForItselfByItsOwnUrlOrItsOrigin) {
  const struct {
    const char* what;
    MessageFrame frame;
    std::optional<std::string> judged;
  } cases[] = {
      {"the local page", {std::string(LocalPage), "kestrova", "localhost", 0}, std::string(LocalPage)},
      {"a portal page", {std::string(PortalPage), "https", "portal.kestrova.health", 0}, std::string(PortalPage)},
      {"a remote frame in the local page: its own, not the page's",
       {"https://elsewhere.example/frame?x#y", "https", "elsewhere.example", 0},
       "https://elsewhere.example/frame?x#y"},
      {"an about:blank frame of the local page: its origin's",
       {"about:blank", "kestrova", "localhost", 0}, "kestrova://localhost/"},
      {"an about:srcdoc frame of a portal page", {"about:srcdoc", "https", "portal.kestrova.health", 0},
       "https://portal.kestrova.health/"},
      {"a blob: document", {"blob:https://portal.kestrova.health/1-2-3", "https", "portal.kestrova.health", 0},
       "https://portal.kestrova.health/"},
      {"a frame without a URL", {"", "https", "portal.kestrova.health", 0}, "https://portal.kestrova.health/"},
      {"a local URL in another origin: the origin's",
       {std::string(LocalPage), "https", "elsewhere.example", 0}, "https://elsewhere.example/"},
      {"a sandboxed local frame (an opaque origin) is dropped", {std::string(LocalPage), "", "", 0}, std::nullopt},
      {"a data: frame (an opaque origin) is dropped", {"data:text/html,<p>", "", "", 0}, std::nullopt},
      {"the same port", {"https://portal.kestrova.health:8443/a", "https", "portal.kestrova.health", 8443},
       "https://portal.kestrova.health:8443/a"},
      {"another port", {"https://portal.kestrova.health:8443/a", "https", "portal.kestrova.health", 0},
       "https://portal.kestrova.health/"},
      {"a default port given", {"https://portal.kestrova.health/a", "https", "portal.kestrova.health", 443},
       "https://portal.kestrova.health/a"},
      {"the origin's host in upper case", {"https://portal.kestrova.health/a", "https", "PORTAL.Kestrova.Health", 0},
       "https://portal.kestrova.health/a"},
      {"an IPv6 host, with or without brackets", {"http://[::1]:8080/a", "http", "::1", 8080}, "http://[::1]:8080/a"},
      {"an IPv6 host in brackets", {"http://[::1]/a", "http", "[::1]", 0}, "http://[::1]/a"},
      {"an origin host that is no host", {"https://a b/", "https", "a b", 0}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(message_frame_url(c.frame), c.judged) << c.what;
}

}  // namespace
}  // namespace kestrova::shell
