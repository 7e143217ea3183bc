// The app's life: its window, start-up, the ways it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/app_process.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

// Both the windows of a separately started app, looked up through the X server, and the window of
// an app run inside the test are compared with this text.
constexpr const char* Title = "Kestrova";

TEST(AppWindow, IsTitledSizedAndCentredOnTheScreen) {
  AppProcess app(KESTROVA_APP);
  X11Client x11;
  const auto window = x11.wait_for_window(app.pid(), Title);
  ASSERT_TRUE(window) << app.standard_error();
  const auto geometry = x11.geometry(*window);
  ASSERT_TRUE(geometry);
  // The web view is 1280x840 and at least 960x640; the window is that and
  // the menu bar above it, centred whole on the 1920x1080 screen (no window
  // manager).
  const int menu_bar = geometry->height - 840;
  // Whatever the window has beyond the web view's 840 is taken as the menu bar, so no theme's bar
  // height is fixed here. A window 870 high gives a bar of 30, a top edge at (1080 - 870) / 2 =
  // 105 and a minimum height of 670.
  EXPECT_GT(menu_bar, 0);
  EXPECT_EQ(geometry->width, 1280);
  EXPECT_EQ(geometry->x, (1920 - 1280) / 2);
  EXPECT_EQ(geometry->y, (1080 - geometry->height) / 2);
  EXPECT_EQ(x11.minimum_size(*window), (std::pair{960, 640 + menu_bar}));
  // Counted by process, so a second window of the app would fail here even if its title differed.
  EXPECT_EQ(x11.count_windows(app.pid()), 1);
  kill(app.pid(), SIGTERM);
  const auto status = app.wait_for_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

TEST(AppEnd, EveryWayToEndGivesStatusZero) {
  const struct {
    const char* how;
    // Each way gets all three handles and uses what it needs: the window for the close request and
    // the keys, the process id for the signals.
    std::function<void(X11Client&, Window, pid_t)> end;
  } ways[] = {
      {"close button", [](X11Client& x11, Window w, pid_t) { x11.request_close(w); }},
      {"Ctrl+W", [](X11Client& x11, Window w, pid_t) { x11.press_keys(w, "ctrl+w"); }},
      {"Ctrl+Q", [](X11Client& x11, Window w, pid_t) { x11.press_keys(w, "ctrl+q"); }},
      {"SIGTERM", [](X11Client&, Window, pid_t pid) { kill(pid, SIGTERM); }},
      {"SIGINT", [](X11Client&, Window, pid_t pid) { kill(pid, SIGINT); }},
      {"SIGHUP", [](X11Client&, Window, pid_t pid) { kill(pid, SIGHUP); }},
  };
  X11Client x11;
  for (const auto& way : ways) {
    // Each row ends its app, so each needs a fresh process. Waiting for the window first means the
    // app has started up before it is told to end.
    AppProcess app(KESTROVA_APP);
    const auto window = x11.wait_for_window(app.pid(), Title);
    ASSERT_TRUE(window) << way.how << ": " << app.standard_error();
    way.end(x11, *window, app.pid());
    const auto status = app.wait_for_exit();
    ASSERT_TRUE(status) << way.how << " did not end the app";
    EXPECT_EQ(status->code, 0) << way.how;
    // A process killed by a signal it does not handle is reported with that signal, so the signal
    // rows pass when the app catches it and exits by itself.
    EXPECT_FALSE(status->signal) << way.how;
  }
}

TEST(AppStart, RunsWithStandardOutputAndErrorClosed) {
  AppProcess app(KESTROVA_APP, {.close_stdout = true, .close_stderr = true});
  X11Client x11;
  // With standard error closed there is no diagnostic to add to a failure here, unlike in the
  // other tests.
  ASSERT_TRUE(x11.wait_for_window(app.pid(), Title));
  EXPECT_TRUE(app.running());
  kill(app.pid(), SIGTERM);
  const auto status = app.wait_for_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

// This starts a different executable from the other tests and waits for no window, since the
// process is expected to end on its own.
TEST(AppStart, PortalUrlThatDoesNotParseAbortsWithItsReason) {
  AppProcess app(KESTROVA_BAD_PORTAL_APP);
  const auto status = app.wait_for_exit();
  ASSERT_TRUE(status);
  // The signal is optional: if the app exited normally it is empty, which compares unequal to
  // SIGABRT and fails the test.
  EXPECT_EQ(status->signal, SIGABRT);
  const auto diagnostic = app.standard_error();
  // A search rather than an equality, because the reason that follows this text and whatever else
  // the abort prints are left open.
  EXPECT_NE(diagnostic.find("valid portal URL: "), std::string::npos) << diagnostic;
}

// How the app ends on a failure of the user's environment: the line, status
// 1 and no signal.
void expect_ended_with_line(AppProcess& app, const ExitStatus& status, const char* name, const std::string& line) {
  EXPECT_EQ(status.code, 1) << name;
  EXPECT_FALSE(status.signal) << name;
  // The whole of standard error must equal the line, so one extra warning from a library fails the
  // case too.
  EXPECT_EQ(app.standard_error(), line) << name;
}

TEST(AppStart, FailuresOfTheUsersEnvironmentSayWhatInOneLineAndEndWithStatusOne) {
  const char* session = std::getenv("KESTROVA_TEST_SESSION");
  // The variable must be set before it is made into a string below, as constructing a std::string
  // from a null pointer is undefined.
  ASSERT_TRUE(session);
  // A file where the data folder's parent should be.
  const std::string file = std::string(session) + "/not-a-folder";
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // first app starts.
  std::ofstream(file) << "in the way";
  // A folder cannot be made beneath a regular file: the system answers ENOTDIR, whose text "Not a
  // directory" ends the expected line.
  const std::string data_folder = file + "/health.kestrova.desktop";
  // An empty optional stands for a variable taken out of the app's environment, as opposed to one
  // set to an empty string.
  const std::optional<std::string> unset;
  const struct {
    const char* name;
    std::map<std::string, std::optional<std::string>> environment;
    std::string line;
  } cases[] = {
      {"no display", {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", unset}},
       "kestrova: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {"a display that is not there", {{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", unset}},
       "kestrova: cannot open display :9999\n"},
      {"a display name that is not one", {{"DISPLAY", "no display here"}, {"WAYLAND_DISPLAY", unset}},
       "kestrova: cannot open display no display here\n"},
      {"a Wayland display that is not there", {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", "wayland-none"}},
       "kestrova: cannot open Wayland display wayland-none\n"},
      {"a file at XDG_DATA_HOME", {{"XDG_DATA_HOME", file}},
       "kestrova: cannot create the data folder " + data_folder + ": Not a directory\n"},
  };
  for (const auto& c : cases) {
    AppProcess app(KESTROVA_APP, {.environment = c.environment});
    const auto status = app.wait_for_exit();
    ASSERT_TRUE(status) << c.name;
    expect_ended_with_line(app, *status, c.name, c.line);
  }
}

// Where the web process sandbox cannot be made, the engine would end the app
// with a trap signal and a core. Each case starts the app as a normal user
// through a script that makes the user's session; where this machine cannot
// make it, the script says what is missing in one line and exits 77.
TEST(AppStart, SandboxFailuresOfANormalUserSayWhatInOneLineAndEndWithStatusOne) {
  const struct {
    const char* name;
    const char* starter;  // takes the app's path
    std::string line;
  } cases[] = {
      {"a normal user who may make no user namespace", KESTROVA_WITHOUT_USER_NAMESPACES,
       "kestrova: cannot sandbox web pages (No space left on device): no user namespace may be made, "
       "the limit user.max_user_namespaces is reached; raise it (sysctl user.max_user_namespaces)\n"},
      // There bubblewrap can make every namespace but cannot mount the web
      // process's own /proc.
      {"a normal user in a container that hides parts of /proc", KESTROVA_WITH_MASKED_PROC,
       "kestrova: cannot sandbox web pages (Operation not permitted): a fresh /proc cannot be mounted for them, "
       "as in a container that hides parts of /proc (Docker, Podman, LXC); run the app outside the container, "
       "or give the container all of /proc (podman run --security-opt unmask=ALL, "
       "docker run --security-opt systempaths=unconfined)\n"},
  };
  // Collects a line for each case this machine cannot set up, so one such case does not keep the
  // others from being checked.
  std::string skipped;
  for (const auto& c : cases) {
    AppProcess app(c.starter, {.arguments = {KESTROVA_APP}});
    const auto status = app.wait_for_exit();
    ASSERT_TRUE(status) << c.name;
    // This has to come before the status check, which would take the script's 77 for a wrong exit
    // status of the app.
    if (status->code == 77) {
      skipped += std::string(c.name) + ": " + app.standard_error();
      continue;
    }
    expect_ended_with_line(app, *status, c.name, c.line);
  }
  // GTEST_SKIP returns from the test, so it waits until the loop is over. If the first case exits
  // 77 and the second runs, the second is still checked and the test is then reported as skipped
  // with the first one's reason.
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(AppStart, SecondLaunchOpensNoSecondWindow) {
  // The app takes no arguments: URLs and files handed to a second launch
  // change nothing either.
  const std::vector<std::vector<std::string>> launches = {
      {},
      {"https://example.com/elsewhere", "/etc/hosts"},
      {"--gapplication-service"},
  };
  // This one process stays up through all the rows, so a change caused by an earlier launch would
  // still show in a later one.
  AppProcess first(KESTROVA_APP);
  X11Client x11;
  const auto window = x11.wait_for_window(first.pid(), Title);
  ASSERT_TRUE(window) << first.standard_error();
  for (const auto& arguments : launches) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    AppProcess second(KESTROVA_APP, {.arguments = arguments});
    // The second launch gets no signal: it must end by itself while the first keeps running.
    const auto second_status = second.wait_for_exit();
    ASSERT_TRUE(second_status) << "the second launch kept running";
    EXPECT_EQ(second_status->code, 0) << second.standard_error();
    EXPECT_EQ(x11.count_windows(second.pid()), 0);
    // The second launch may hand its request to the first process, so that one is checked for a
    // new window as well.
    EXPECT_EQ(x11.count_windows(first.pid()), 1);
    EXPECT_EQ(x11.title(*window), Title);
    EXPECT_TRUE(first.running());
  }
  kill(first.pid(), SIGTERM);
  ASSERT_TRUE(first.wait_for_exit());
}

TEST(PortalWindow, LoadsTheLoginPageAndKeepsItsTitle) {
  TestPortal portal;
  portal.add_page("/login",
                  "<!doctype html><title>Portal login</title><p id=greeting>Sign in</p>"
                  "<script>addEventListener('load', () => setTimeout(() => document.title = 'Changed', 0))</script>");
  // Here the app runs inside the test process, so its GTK window and web view can be read directly
  // instead of through the X server.
  PortalApp app(portal);
  ASSERT_TRUE(app.web_view());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  EXPECT_EQ(portal.request_count("/login"), 1);
  EXPECT_TRUE(wait_for_condition(app.web_view(), "document.title === 'Changed'"));
  // The page runs in the engine's web process, and its new title reaches the view some time after
  // the script sets it. Without this wait the window's title could be read before the change had
  // any chance to affect it.
  ASSERT_TRUE(wait_until([&] { return g_strcmp0(webkit_web_view_get_title(app.web_view()), "Changed") == 0; }));
  EXPECT_STREQ(gtk_window_get_title(app.window()), Title);
  // The result is JSON text, so the string comes back with its quotes.
  EXPECT_EQ(evaluate_json(app.web_view(), "greeting.textContent"), "\"Sign in\"");
}

}  // namespace
}  // namespace kestrova::testing
