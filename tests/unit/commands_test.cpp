/*
 * Runs the commands a page can call, grouped in tables by family, against a fake page host that
 * records what they do to windows and pages. Most tests look a command up by name, call it with a
 * JSON body through run() and compare the collected replies with a complete expected list, so a
 * missing or second reply fails too. The path functions, the theme choice and the check of URLs to
 * open are also called directly. Event tests follow one hub through listening, delivery and
 * removal, and the opener test holds a launcher back to see when the answer comes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <memory>
#include <thread>

#include "fake_page_host.h"
#include "opener/opener_extension.h"
#include "recording_launcher.h"
#include "settings/app_settings.h"
#include "shell/bridge/commands/app_commands.h"
#include "shell/bridge/commands/event_hub.h"
#include "shell/bridge/commands/families.h"
#include "shell/bridge/commands/path_commands.h"
#include "shell/bridge/commands/window_commands.h"

namespace kestrova::shell {
namespace {

using nlohmann::json;

// Runs `command` of `table` with `args` from window and web view "main".
std::vector<Reply> run(const CommandTable& table, std::string_view command, PageBody args, PageHost& host) {
  // Commands get an empty permission list here, so these tests cover what a command does once
  // called, not whether a page may call it.
  static const std::vector<settings::PermissionEntry> no_grants;
  Answers answers;
  // at() throws for an unknown name, so a misspelt command fails its test instead of being added
  // to the table.
  table.at(std::string(command))(CommandCall{host, "main", "main", args, no_grants}, answers.respond());
  // The replies given by the time the command returns. One that answers later leaves the list
  // empty, which the test of printing relies on.
  return answers.replies;
}

TEST(PathFunctions, AreLexicalPosixOperations) {
  // normalized resolves the dots: "/a/../../b" cannot climb above the root and becomes "/b", while
  // the relative "../x/../../y" keeps what it cannot cancel and becomes "../../y". The other
  // columns work on the path as written, so the dirname of "a//b/./c/" is "a//b/.", with just the
  // trailing slash ignored. An extension is the part after the last dot, without the dot, and a
  // name that merely starts with one, such as ".bashrc", has none.
  const struct {
    std::string_view path;
    std::string normalized, dirname, basename, extname;
    bool absolute;
  } cases[] = {
      {"", ".", ".", "", "", false},
      {"/", "/", "/", "", "", true},
      {"a", "a", ".", "a", "", false},
      {"/a/b/c.txt", "/a/b/c.txt", "/a/b", "c.txt", "txt", true},
      {"a//b/./c/", "a/b/c", "a//b/.", "c", "", false},
      {"/a/../../b", "/b", "/a/../..", "b", "", true},
      {"../x/../../y", "../../y", "../x/../..", "y", "", false},
      {"a/..", ".", "a", "..", "", false},
      {".bashrc", ".bashrc", ".", ".bashrc", "", false},
      {"/x/archive.tar.gz", "/x/archive.tar.gz", "/x", "archive.tar.gz", "gz", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_path(c.path), c.normalized) << c.path;
    EXPECT_EQ(path_dirname(c.path), c.dirname) << c.path;
    EXPECT_EQ(path_basename(c.path), c.basename) << c.path;
    EXPECT_EQ(path_extname(c.path), c.extname) << c.path;
    EXPECT_EQ(path_is_absolute(c.path), c.absolute) << c.path;
  }
  EXPECT_EQ(path_basename("/a/c.txt", ".txt"), "c");
  // The suffix stays when removing it would leave an empty name.
  EXPECT_EQ(path_basename("/a/.txt", ".txt"), ".txt");
  // Joining treats "/b" as one more part: a, b, .. and c give "a/c". The empty part adds nothing.
  EXPECT_EQ(join_paths({"a", "", "/b", "../c"}), "a/c");
  EXPECT_EQ(join_paths({}), ".");
  EXPECT_EQ(resolve_paths("/home/u", {"a", "../b"}), "/home/u/b");
  // Resolving differs from joining: an absolute part discards what came before it, the base
  // included, so "/home/u" and "a" are dropped and "x" is added to "/etc".
  EXPECT_EQ(resolve_paths("/home/u", {"a", "/etc", "x"}), "/etc/x");
  EXPECT_EQ(resolve_paths("/home/u", {}), "/home/u");
}

TEST(PathCommands, CheckTheirArguments) {
  FakePageHost host;
  const auto table = path_commands();
  // A body is either JSON or raw bytes. An array and bytes get the same refusal, since arguments
  // are looked up by name in an object. The wrong types show that each message names the argument
  // at fault, also for one bad element in a list and for the optional ext.
  const struct {
    std::string_view command;
    PageBody args;
    Reply reply;
  } cases[] = {
      {"join", json{{"paths", {"a", "b"}}}, Reply::success("a/b")},
      {"basename", json{{"path", "/a/b.js"}, {"ext", ".js"}}, Reply::success("b")},
      {"is_absolute", json{{"path", "/a"}}, Reply::success(true)},
      {"dirname", json{{"path", 3}}, Reply::failure("invalid args: path must be a string")},
      {"normalize", json::array(), Reply::failure("invalid args: expected a JSON object")},
      {"extname", Bytes{"x"}, Reply::failure("invalid args: expected a JSON object")},
      {"join", json{{"paths", {"a", 1}}}, Reply::failure("invalid args: paths must be a list of strings")},
      {"basename", json{{"path", "a"}, {"ext", 1}}, Reply::failure("invalid args: ext must be a string")},
  };
  for (const auto& c : cases) EXPECT_EQ(run(table, c.command, c.args, host), std::vector{c.reply}) << c.command;
  const auto resolved = run(table, "resolve", json{{"paths", {"x"}}}, host);
  ASSERT_EQ(resolved.size(), 1u);
  // No base is passed in, so the test requires an absolute result and leaves the directory open.
  EXPECT_TRUE(std::get<json>(resolved[0].value).get<std::string>().starts_with("/"));
}

TEST(AppCommands, TellTheApplicationsIdentity) {
  FakePageHost host;
  const auto table = app_commands(settings::app_settings());
  // A missing bundle type is a successful null, not a failure. The shell version is compared with
  // its constant, so it can change without touching this table.
  const struct {
    std::string_view command;
    json value;
  } cases[] = {
      {"name", "Kestrova"},
      {"version", "0.1.0"},
      {"identifier", "health.kestrova.desktop"},
      {"shell_version", ShellVersion},
      {"bundle_type", nullptr},
      {"supports_multiple_windows", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(table, c.command, json::object(), host), std::vector{Reply::success(c.value)}) << c.command;
  }
}

TEST(ShellCommandFamilies, AreTheNineFamiliesOfThePermissionSet) {
  FakePageHost host;
  EventHub hub(host);
  const auto families = shell_command_families(settings::app_settings(), hub);
  std::vector<std::string> names;
  for (const auto& [name, table] : families) names.push_back(name);
  // Compared in iteration order, so the names have to come out alphabetically.
  EXPECT_EQ(names, (std::vector<std::string>{"app", "event", "image", "menu", "path", "resources", "tray",
                                              "webview", "window"}));
  // These families have no commands, yet must be present: at() throws if one is left out.
  for (const auto* empty : {"image", "menu", "tray", "resources"}) EXPECT_TRUE(families.at(empty).empty());
}

// Sets up two monitors side by side and two windows, "main" at scale 1 and "other" at scale 2,
// with different numbers throughout so that an answer taken from the wrong window or rectangle
// shows. Each test gets a fresh fixture, so recorded toggles, drags and prints start empty.
class WindowCommandsTest : public ::testing::Test {
 protected:
  WindowCommandsTest() {
    // The first rectangle is the whole monitor and the second its work area: 30 pixels are taken
    // at the top, leaving 1080 - 30 = 1050.
    const MonitorInfo left{"Left", {0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1, true};
    // Starts at x = 1920, where the left monitor ends, and has no name, which queries report as
    // null.
    const MonitorInfo right{std::nullopt, {1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}, 2, false};
    host_.screens = {left, right};
    WindowInfo main;
    main.title = "Kestrova";
    // A menu bar of 26 pixels above the web view, a title bar of 30 from the
    // desktop above that.
    main.surface = {320, 120, 1280, 866};
    // The outer rectangle adds the title bar to the surface: it starts at 120 - 30 = 90 and is 866
    // + 30 = 896 high.
    main.outer = {320, 90, 1280, 896};
    // Relative to the surface, not to the desktop: 26 down, and 866 - 26 = 840 high.
    main.web_view = {0, 26, 1280, 840};
    main.resizable = true;
    main.maximizable = true;
    main.theme = Theme::dark;
    main.monitor = left;
    host_.windows["main"] = main;
    // At scale 2, in physical pixels.
    WindowInfo other;
    other.title = "Other";
    other.surface = {160, 60, 2560, 1732};
    other.outer = {160, 0, 2560, 1792};
    other.web_view = {0, 52, 2560, 1680};
    other.scale_factor = 2;
    // Resizable, theme and monitor are left at their defaults, which the queries below see as
    // false, "light" and null.
    host_.windows["other"] = other;
    host_.cursor = Point{2000, 10};
  }
  // Calls as the page in "main", so a command without a label argument is about that window.
  std::vector<Reply> window(std::string_view command, PageBody args = json::object()) {
    return run(window_commands(), command, std::move(args), host_);
  }
  FakePageHost host_;
};

TEST_F(WindowCommandsTest, AnswerQueriesAboutTheCallersWindowOrANamedOne) {
  const json left = {{"name", "Left"},
                     {"size", {{"width", 1920}, {"height", 1080}}},
                     {"position", {{"x", 0}, {"y", 0}}},
                     {"work_area", {{"size", {{"width", 1920}, {"height", 1050}}}, {"position", {{"x", 0}, {"y", 30}}}}},
                     {"scale_factor", 1.0}};
  const json right = {{"name", nullptr},
                      {"size", {{"width", 2560}, {"height", 1440}}},
                      {"position", {{"x", 1920}, {"y", 0}}},
                      {"work_area", {{"size", {{"width", 2560}, {"height", 1440}}}, {"position", {{"x", 1920}, {"y", 0}}}}},
                      {"scale_factor", 2.0}};
  // Inner positions add the web view's offset to the surface's origin: 120 + 26 = 146 for "main"
  // and 60 + 52 = 112 for "other", whose values stay in physical pixels and are not divided by its
  // scale. A monitor's right edge is outside it, so x = 1920 belongs to the right one, and x = -1
  // to none, which is a successful null. A coordinate of 1e300 is a JSON number but no usable
  // pixel position, so it is refused.
  const struct {
    std::string_view command;
    PageBody args;
    Reply reply;
  } cases[] = {
      {"title", json::object(), Reply::success("Kestrova")},
      {"title", json{{"label", "other"}}, Reply::success("Other")},
      {"title", json{{"label", "gone"}}, Reply::failure("window not found: gone")},
      {"title", json{{"label", 1}}, Reply::failure("invalid args: label must be a string")},
      // The inner area is the web view's, where the page is drawn.
      {"inner_size", json::object(), Reply::success(json{{"width", 1280}, {"height", 840}})},
      {"outer_size", json::object(), Reply::success(json{{"width", 1280}, {"height", 896}})},
      {"inner_position", json::object(), Reply::success(json{{"x", 320}, {"y", 146}})},
      {"outer_position", json::object(), Reply::success(json{{"x", 320}, {"y", 90}})},
      {"scale_factor", json::object(), Reply::success(1.0)},
      {"inner_size", json{{"label", "other"}}, Reply::success(json{{"width", 2560}, {"height", 1680}})},
      {"inner_position", json{{"label", "other"}}, Reply::success(json{{"x", 160}, {"y", 112}})},
      {"outer_size", json{{"label", "other"}}, Reply::success(json{{"width", 2560}, {"height", 1792}})},
      {"scale_factor", json{{"label", "other"}}, Reply::success(2.0)},
      {"is_resizable", json::object(), Reply::success(true)},
      {"is_maximized", json::object(), Reply::success(false)},
      {"is_resizable", json{{"label", "other"}}, Reply::success(false)},
      {"theme", json::object(), Reply::success("dark")},
      {"theme", json{{"label", "other"}}, Reply::success("light")},
      {"current_monitor", json::object(), Reply::success(left)},
      {"current_monitor", json{{"label", "other"}}, Reply::success(nullptr)},
      {"get_all_windows", json::object(), Reply::success(json{"main", "other"})},
      {"available_monitors", json::object(), Reply::success(json{left, right})},
      {"primary_monitor", json::object(), Reply::success(left)},
      {"monitor_from_point", json{{"x", 1920}, {"y", 5}}, Reply::success(right)},
      {"monitor_from_point", json{{"x", -1}, {"y", 5}}, Reply::success(nullptr)},
      {"monitor_from_point", json{{"x", 1e300}, {"y", 5}},
       Reply::failure("invalid args: x and y must be numbers of pixels")},
      {"cursor_position", json::object(), Reply::success(json{{"x", 2000}, {"y", 10}})},
      {"internal_toggle_maximize", json::object(), Reply::success(nullptr)},
      {"start_dragging", json::object(), Reply::success(nullptr)},
  };
  for (const auto& c : cases) EXPECT_EQ(window(c.command, c.args), std::vector{c.reply}) << c.command;
  // The replies to these two commands are null, so the host's record is what shows that each acted
  // once, and on the caller's window.
  EXPECT_EQ(host_.maximize_toggles, std::vector<std::string>{"main"});
  EXPECT_EQ(host_.drags, std::vector<std::string>{"main"});
}

TEST_F(WindowCommandsTest, WebviewCommandsAnswerForTheWebViews) {
  const auto table = webview_commands();
  EXPECT_EQ(run(table, "get_all_webviews", json::object(), host_),
            std::vector{Reply::success(json{{{"label", "main"}, {"window_label", "main"}},
                                            {{"label", "other"}, {"window_label", "other"}}})});
  // Relative to the window's surface, unlike inner_position, which gives 320, 146 for the same web
  // view.
  EXPECT_EQ(run(table, "webview_position", json::object(), host_),
            std::vector{Reply::success(json{{"x", 0}, {"y", 26}})});
  EXPECT_EQ(run(table, "webview_size", json::object(), host_),
            std::vector{Reply::success(json{{"width", 1280}, {"height", 840}})});
  // Printing answers when the dialog closes.
  EXPECT_TRUE(run(table, "print", json::object(), host_).empty());
  // The empty reply alone could also mean that nothing happened; the recorded request shows that
  // the dialog was asked for. The size is asserted before the first element is read.
  ASSERT_EQ(host_.prints.size(), 1u);
  EXPECT_EQ(host_.prints[0].first, "main");
}

// Either source is enough. "Darkness" shows that the word has to be a variant ending, after "-" or
// ":", and not just occur in the name.
TEST(ThemeFrom, IsDarkWhenPreferredOrNamed) {
  EXPECT_EQ(theme_from(false, "Adwaita"), Theme::light);
  EXPECT_EQ(theme_from(true, "Adwaita"), Theme::dark);
  EXPECT_EQ(theme_from(false, "Adwaita-dark"), Theme::dark);
  EXPECT_EQ(theme_from(false, "Adwaita:dark"), Theme::dark);
  EXPECT_EQ(theme_from(false, "Darkness"), Theme::light);
}

TEST(EventHub, DeliversToThePagesListenersAndForgetsThemWithThePage) {
  FakePageHost host;
  EventHub hub(host);
  const auto table = event_commands(hub);
  const auto listen = run(table, "listen", json{{"event", "file-drop"}, {"handler", 77}}, host);
  ASSERT_EQ(listen.size(), 1u);
  // The hub chooses the id, so the expected scripts are built from it. The handler number 77 comes
  // from the page and goes back to it in the registration script.
  const auto id = std::get<json>(listen[0].value).get<std::uint32_t>();
  ASSERT_EQ(host.scripts.size(), 1u);
  EXPECT_EQ(host.scripts[0], (std::pair<std::string, std::string>{
                                 "main", "window[\"__KESTROVA_INTERNALS__\"].add_listener(\"file-drop\", " +
                                             std::to_string(id) + ", 77)"}));

  // Two listeners that the next delivery must pass over: one on another page for the same event,
  // one on the same page for another event.
  hub.listen("other", "file-drop", 5);
  hub.listen("main", "else", 6);
  // Cleared before each step, so the counts below cover that step alone.
  host.scripts.clear();
  // The script names the ids to call, so the single id in the list proves that neither of the two
  // other listeners is addressed.
  hub.emit_to("main", "file-drop", {{"paths", {"/a"}}});
  ASSERT_EQ(host.scripts.size(), 1u);
  EXPECT_EQ(host.scripts[0].second,
            "window[\"__KESTROVA_INTERNALS__\"].deliver_event({\"event\":\"file-drop\",\"payload\":{\"paths\":[\"/a\"]}}, [" +
                std::to_string(id) + "])");

  host.scripts.clear();
  EXPECT_EQ(run(table, "emit", json{{"event", "file-drop"}, {"payload", 1}}, host), std::vector{Reply::success(nullptr)});
  // "main" and "other" both listen for this event, so emitting without a target makes two scripts.
  EXPECT_EQ(host.scripts.size(), 2u) << "one script for each page with listeners";

  host.scripts.clear();
  EXPECT_EQ(run(table, "unlisten", json{{"event", "file-drop"}, {"event_id", id}}, host),
            std::vector{Reply::success(nullptr)});
  // "main" still listens for "else", yet gets no script: a page without a listener for the event
  // is not bothered.
  hub.emit_to("main", "file-drop", nullptr);
  EXPECT_TRUE(host.scripts.empty());

  hub.forget_page("other");
  hub.forget_page("main");
  // Forgetting the pages removes the two listeners left, one on each, without an unlisten call.
  EXPECT_EQ(hub.listener_count(), 0u);
}

TEST(EventCommands, CheckTheirArguments) {
  FakePageHost host;
  EventHub hub(host);
  const auto table = event_commands(hub);
  // The number arguments are checked strictly: -1, a missing handler and the text "1" get the same
  // kind of refusal, with no conversion tried.
  const struct {
    std::string_view command;
    json args;
    std::string failure;
  } cases[] = {
      {"listen", {{"event", "a b"}, {"handler", 1}}, "invalid args: event names are letters, digits, -, /, : and _"},
      {"listen", {{"event", ""}, {"handler", 1}}, "invalid args: event names are letters, digits, -, /, : and _"},
      {"listen", {{"event", "a"}, {"handler", -1}}, "invalid args: handler must be an unsigned 32-bit integer"},
      {"listen", {{"event", "a"}}, "invalid args: handler must be an unsigned 32-bit integer"},
      {"unlisten", {{"event", "a"}, {"event_id", "1"}}, "invalid args: event_id must be an unsigned 32-bit integer"},
      {"emit", {{"event", 1}}, "invalid args: event must be a string"},
      {"emit_to", {{"event", "a"}, {"target", 1}}, "invalid args: target must be a label or an object with one"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(table, c.command, c.args, host), std::vector{Reply::failure(c.failure)}) << c.args.dump();
  }
  // The target can be an object with a label, and the payload can be left out. Nobody listens, and
  // that is still a success.
  EXPECT_EQ(run(table, "emit_to", json{{"event", "a"}, {"target", {{"label", "main"}}}}, host),
            std::vector{Reply::success(nullptr)});
  // The refused listen calls have left nothing registered.
  EXPECT_EQ(hub.listener_count(), 0u);
}

TEST(PageOpenTarget, OpensOnlyHandOffUrlsWithTheDefaultHandler) {
  const struct {
    json args;
    std::optional<std::string> target;
    std::string failure;
  } cases[] = {
      {{{"url", "https://example.com/a b"}}, "https://example.com/a%20b", ""},
      {{{"url", "mailto:a@example.com"}}, "mailto:a@example.com", ""},
      {{{"url", "tel:+441234"}}, "tel:+441234", ""},
      {{{"url", "http://x"}, {"with", nullptr}}, "http://x/", ""},
      {{{"url", "https://example.com"}, {"with", "/bin/sh"}}, std::nullopt, "not allowed to open with a named program"},
      {{{"url", "file:///etc/passwd"}}, std::nullopt, "not allowed to open URLs of the scheme file"},
      {{{"url", "javascript:alert(1)"}}, std::nullopt, "not allowed to open URLs of the scheme javascript"},
      {{{"url", "-x"}}, std::nullopt, "not a valid URL: "},
      {{{"url", 1}}, std::nullopt, "invalid args: url must be a string"},
      {json::object(), std::nullopt, "invalid args: url must be a string"},
  };
  for (const auto& c : cases) {
    const auto target = opener::page_open_target(c.args);
    if (c.target) {
      ASSERT_TRUE(target) << c.args.dump() << ": " << target.error().message;
      EXPECT_EQ(*target, *c.target);
    } else {
      ASSERT_FALSE(target) << c.args.dump();
      // Compared as a prefix, because the message for an invalid URL goes on after the colon with
      // details this table leaves out.
      EXPECT_TRUE(target.error().message.starts_with(c.failure)) << target.error().message;
    }
  }
}

TEST(OpenerCommands, OpenUrlAnswersWhenTheLauncherEndsWithItsStatus) {
  test::RecordingLauncher launcher;
  // Held before the first command runs, so the launcher cannot finish before the test has looked
  // for an early answer.
  launcher.hold();
  const auto table = opener::opener_extension(test::RecordingLauncher::path()).commands;
  FakePageHost host;
  static const std::vector<settings::PermissionEntry> no_grants;
  const struct {
    const char* exit;
    std::string url;
    Reply reply;
  } cases[] = {
      {"0", "https://example.com/", Reply::success(nullptr)},
      {"3", "https://example.com/3",
       Reply::failure("Launcher " + test::RecordingLauncher::path() + " https://example.com/3 failed with 3")},
  };
  for (const auto& c : cases) {
    // Set before the command starts the launcher, whose exit status decides the reply: 0 is
    // success, 3 is a failure that names the program, the URL and the status.
    launcher.set_exit(c.exit);
    // Shared, because a promise cannot be copied and a callback holding it directly could not be
    // either. The callback also keeps it alive until the answer comes. A second answer would make
    // set_value() throw.
    auto answer = std::make_shared<std::promise<Reply>>();
    auto replied = answer->get_future();
    const PageBody args = json{{"url", c.url}};
    table.at("open_url")(CommandCall{host, "main", "main", args, no_grants},
                         [answer](Reply reply) { answer->set_value(std::move(reply)); });
    // The command has returned; the answer waits for the launcher.
    EXPECT_EQ(replied.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << c.exit;
    launcher.release();
    // get() blocks until the answer arrives, so the launcher has to be released first.
    EXPECT_EQ(replied.get(), c.reply) << c.exit;
    // Holds the launcher again for the next case.
    launcher.hold();
  }
}

}  // namespace
}  // namespace kestrova::shell
