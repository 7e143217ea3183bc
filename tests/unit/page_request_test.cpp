/*
 * Checks the path of a page's request from its origin to its reply. classify_origin() tells local
 * pages from remote ones, split_command_key() takes plugin keys apart, and PageRequestHandler
 * checks the invoke key first, then the permission set, then looks up and runs the command. The
 * fixture builds a handler for each call around the application's own permission set with two
 * extra grants, and collects the replies so that a dropped request shows as an empty list.
 */
#include "shell/bridge/page_request.h"

#include <gtest/gtest.h>

#include "fake_page_host.h"
#include "settings/app_settings.h"

namespace kestrova::shell {
namespace {

using nlohmann::json;

// Fixed bytes, so that the handler and the requests in this file agree on the key without any
// random input.
const InvokeKey Key = InvokeKey::from_bytes({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3});

// Dereferences the result unchecked, so pass only text that parses as a URL.
core::Url url(std::string_view text) { return *core::parse_url(text); }

TEST(ClassifyOrigin, LocalOnlyForTheLocalContentSchemeAtLocalhost) {
  const struct {
    std::string_view url;
    bool local;
  } cases[] = {
      {"kestrova://localhost", true},
      {"kestrova://localhost/index.html?x#y", true},
      {"kestrova://localhost:8080/", true},
      {"kestrova://LOCALHOST/", false},  // opaque hosts keep their case
      {"kestrova://localhost.example/", false},
      {"kestrova://other/", false},
      {"https://localhost/", false},
      {"http://localhost/", false},
      {"ipc://localhost/", false},
      {"https://portal.kestrova.health", false},
      {"data:text/html,x", false},
  };
  for (const auto& c : cases) {
    const auto origin = classify_origin(url(c.url));
    EXPECT_EQ(origin.kind == settings::OriginKind::local, c.local) << c.url;
    // A local origin carries an empty URL; a remote one carries the parsed URL's href, which may
    // be spelled differently from the input.
    EXPECT_EQ(origin.url, c.local ? "" : url(c.url).href()) << c.url;
  }
}

// The prefix is matched with its case, and without it there is no split at all. After it, a
// missing "|" leaves the name empty, and whatever follows a second "|" is dropped, so
// "plugin:a|b|c" gives a and b.
TEST(SplitCommandKey, TakesFamilyAndNameAfterThePrefix) {
  const struct {
    std::string_view key;
    std::optional<PluginCommand> split;
  } cases[] = {
      {"plugin:window|title", PluginCommand{"window", "title"}},
      {"plugin:a|b|c", PluginCommand{"a", "b"}},
      {"plugin:a", PluginCommand{"a", ""}},
      {"plugin:|x", PluginCommand{"", "x"}},
      {"plugin:", PluginCommand{"", ""}},
      {"Plugin:window|title", std::nullopt},
      {"window|title", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_key(c.key), c.split) << c.key;
}

class HandlePageRequestTest : public ::testing::Test {
 protected:
  HandlePageRequestTest() {
    // A set that grants local pages a family the host does not have, and
    // a command the family does not have.
    permissions_ = settings::app_settings().permission_set;
    // at() throws if the settings stop granting this key, which fails the tests early. The copied
    // grant covers local pages in window "main", so both made-up keys pass the permission check
    // and fail only at the lookup.
    const auto grant = permissions_.allowed.at("plugin:app|version");
    permissions_.allowed["plugin:ghost|x"] = grant;
    permissions_.allowed["plugin:app|vanished"] = grant;
  }

  // Sends one request through a new handler and returns its replies. The same text serves as
  // window label and web view label.
  std::vector<Reply> handle(std::string command, std::string_view page, std::string_view window = "main",
                            std::string key = Key.text()) {
    // One command is registered twice, as the plugin command app|version and as the bare
    // application command hello, so the two routes can be compared.
    const PageRequestHandler handler(Key, permissions_, {{"app", {{"version", version_}}}},
                                     {{"hello", version_}});
    Answers answers;
    const PageRequest request{command, 1, 2, json::object(), {}, std::move(key), url(page)};
    handler.handle(request, RequestSource{host_, window, window}, answers.respond());
    return answers.replies;
  }

  settings::PagePermissionSet permissions_;
  FakePageHost host_;
  // Replies with the number of grants it was called with: 1 on the judged route, 0 for a bare key
  // that skipped the permission set.
  Command version_ = immediate([](const CommandCall& call) -> Result<json> { return json(call.grants.size()); });
};

// The reply texts tell the stages apart: "not allowed by ACL" comes from the permission set,
// "plugin ghost not found" from the family lookup, and "Command vanished not found" from the
// lookup inside a family, which names the command without its family. The window counts too, as
// the same key is refused from "main2".
TEST_F(HandlePageRequestTest, JudgesThenDispatches) {
  constexpr std::string_view Local = "kestrova://localhost/";
  constexpr std::string_view Portal = "https://portal.kestrova.health/login";
  const struct {
    std::string command;
    std::string_view page;
    std::string_view window;
    Reply reply;
  } cases[] = {
      // Granted: the command sees the one grant.
      {"plugin:app|version", Local, "main", Reply::success(1)},
      // The set judges every key of a remote page, and "plugin:" keys of local ones.
      {"plugin:app|version", Portal, "main", Reply::failure("Command plugin:app|version not allowed by ACL")},
      {"plugin:app|version", Local, "main2", Reply::failure("Command plugin:app|version not allowed by ACL")},
      {"plugin:opener|open_url", Local, "main", Reply::failure("Command plugin:opener|open_url not allowed by ACL")},
      {"plugin:nosuch|x", Local, "main", Reply::failure("Command plugin:nosuch|x not allowed by ACL")},
      {"hello", Portal, "main", Reply::failure("Command hello not allowed by ACL")},
      {"", Portal, "main", Reply::failure("Command  not allowed by ACL")},
      // A local page's bare keys go to the application's commands, unjudged.
      {"hello", Local, "main", Reply::success(0)},
      {"hello", Local, "other", Reply::success(0)},
      {"nosuch", Local, "main", Reply::failure("Command nosuch not found")},
      {"", Local, "main", Reply::failure("Command  not found")},
      // Granted keys whose family or command the host lacks.
      {"plugin:ghost|x", Local, "main", Reply::failure("plugin ghost not found")},
      {"plugin:app|vanished", Local, "main", Reply::failure("Command vanished not found")},
  };
  for (const auto& c : cases) {
    // Comparing the whole list also checks that each request is answered exactly once.
    EXPECT_EQ(handle(c.command, c.page, c.window), std::vector{c.reply}) << c.command << " from " << c.page;
  }
}

// With the right key these three would run judged, run unjudged and be refused; with a wrong one
// all end alike, without a reply. Each call has a new handler, so the line appears every time
// instead of being held back as a repeat.
TEST_F(HandlePageRequestTest, WrongKeyIsDroppedBeforeAnythingElse) {
  for (const auto* command : {"plugin:app|version", "hello", "plugin:opener|open_url"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(handle(command, "kestrova://localhost/", "main", "").empty()) << command;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrova: dropped a page request with a wrong invoke key\n");
  }
}

}  // namespace
}  // namespace kestrova::shell
