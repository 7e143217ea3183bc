// The hand-off of outside links while the desktop's launcher runs (as
// xdg-open may, for as long as the browser it started stays open): the app,
// in a process of its own, goes on drawing and answering, reaps the
// launcher when it ends, and quits at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recording_launcher.h"
#include "shell/bridge/bridge_names.h"
#include "support/app_process.h"
#include "support/main_loop.h"
#include "support/test_portal.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

using test::LaunchRecord;
using test::RecordingLauncher;

constexpr const char* Outside = "https://other.example/away";

// A page that reports to the portal: its load, a mousedown, and for each
// key the answer of a page request after painting itself in the key's
// colour. "h" follows an outside link instead.
std::string reporting_page() {
  return "<!doctype html><title>Portal</title><style>html, body { margin: 0; height: 100%; }</style><script>"
         "const report = what => fetch('/seen?' + what);"
         "addEventListener('load', () => report('loaded'));"
         "document.addEventListener('mousedown', () => report('mousedown'));"
         "const colours = {r: 'rgb(200, 0, 0)', g: 'rgb(0, 160, 0)', b: 'rgb(0, 0, 200)'};"
         "addEventListener('keydown', async e => {"
         "  if (e.key === 'h') { location.href = '" +
         std::string(Outside) +
         "'; return; }"
         // A thousand off-portal frames and thirty windows, on one key press
         // of the user's.
         "  if (e.key === 'f') {"
         "    for (let i = 0; i < 1000; ++i) {"
         "      const frame = document.createElement('iframe'); frame.src = 'https://other.example/frame' + i;"
         "      document.body.appendChild(frame); }"
         "    for (let i = 0; i < 30; ++i) window.open('https://other.example/window' + i);"
         "    report('flooded'); return; }"
         "  document.body.style.background = colours[e.key];"
         "  const answer = await window." +
         std::string(shell::PageBridgeName) +
         ".request('plugin:window|title').then(() => 'resolved',"
         "    e => e === 'Command plugin:window|title not allowed by ACL' ? 'refused' : 'other');"
         "  report('key=' + e.key + '&answer=' + answer);"
         "});"
         "</script>";
}

// A page that, from its load on and without the user, adds an off-portal
// frame (a tiny one, out of the way) and sends itself to another off-portal
// address every 20 ms; it reports every fiftieth time. Three links for the
// user to click fill the top of the page, each 12% of its height.
constexpr int LinkRowPercent = 12;
std::string flooding_page() {
  return "<!doctype html><title>Portal</title><style>body { margin: 0; } a { display: block; height: 12vh; }"
         "iframe { position: absolute; left: 0; bottom: 0; width: 1px; height: 1px; border: 0; }</style>"
         "<a id=first href='https://other.example/first'>First</a>"
         "<a id=second href='https://other.example/second'>Second</a>"
         "<a id=third href='https://other.example/third'>Third</a><script>"
         "const report = what => fetch('/seen?' + what);"
         "document.addEventListener('mousedown', () => report('mousedown'));"
         "addEventListener('load', () => { report('loaded'); let i = 0; setInterval(() => {"
         "  const frame = document.createElement('iframe'); frame.src = 'https://other.example/frame' + i;"
         "  document.body.appendChild(frame); location.href = 'https://other.example/top' + i;"
         "  if (++i % 50 === 0) report('tick'); }, 20); });"
         "</script>";
}

class HandOffTest : public ::testing::Test {
 protected:
  HandOffTest() {
    // Before the app starts, so it inherits the gate.
    launcher_.hold();
    portal_.add_page("/login", reporting_page());
    portal_.add_page("/flood", flooding_page());
  }

  // Starts the app on the portal at `path` and gives its page the keyboard.
  void start(const std::string& path = "/login") {
    const int loaded = portal_.request_count("/seen?loaded");
    const int clicked = portal_.request_count("/seen?mousedown");
    app_.emplace(KESTROVA_TEST_PORTAL_APP,
                 AppProcess::Options{.environment = {{"KESTROVA_TEST_PORTAL_LOGIN", portal_.url(path)},
                                                     {"KESTROVA_TEST_PORTAL_CERTIFICATE", portal_.certificate_file()}}});
    window_ = x11_.wait_for_window(app_->pid(), "Kestrova");
    ASSERT_TRUE(window_) << app_->standard_error();
    ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?loaded") == loaded + 1; }));
    const auto geometry = x11_.geometry(*window_);
    ASSERT_TRUE(geometry);
    centre_ = {geometry->width / 2, geometry->height / 2};
    x11_.move_pointer(*window_, centre_.first, centre_.second);
    x11_.pointer_button(1, true);
    x11_.pointer_button(1, false);
    ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?mousedown") == clicked + 1; }));
  }

  // Clicks the middle of the flooding page's link in row `row` (from 0)
  // through the X server. The page sits below the menu bar, which is a few
  // dozen pixels tall: a guess of 26 lands well inside a row.
  bool click_link_row(int row) {
    const int clicked = portal_.request_count("/seen?mousedown");
    const auto geometry = x11_.geometry(*window_);
    if (!geometry) return false;
    constexpr int MenuBar = 26;
    const int y = MenuBar + (geometry->height - MenuBar) * (row * LinkRowPercent + LinkRowPercent / 2) / 100;
    x11_.move_pointer(*window_, geometry->width / 2, y);
    x11_.pointer_button(1, true);
    x11_.pointer_button(1, false);
    return wait_until([&] { return portal_.request_count("/seen?mousedown") == clicked + 1; });
  }

  // Follows an outside link; returns the launch, which waits at the gate.
  LaunchRecord hand_off() {
    launcher_.hold();
    const std::size_t before = launcher_.records().size();
    x11_.press_keys(*window_, "h");
    const auto records = launcher_.wait_for_records(before + 1);
    if (records.size() != before + 1) {
      ADD_FAILURE() << "no launch";
      return {};
    }
    EXPECT_EQ(records.back().argv, (std::vector<std::string>{RecordingLauncher::path(), Outside}));
    return records.back();
  }

  RecordingLauncher launcher_;
  TestPortal portal_;
  X11Client x11_;
  std::optional<AppProcess> app_;
  std::optional<Window> window_;
  std::pair<int, int> centre_;
};

TEST_F(HandOffTest, WhileTheLauncherRunsTheWindowDrawsAndAnswersAndTheEndedLauncherIsReaped) {
  start();
  const LaunchRecord launch = hand_off();
  ASSERT_GT(launch.pid, 0);
  const struct {
    const char* key;
    unsigned long colour;
  } keys[] = {{"r", 0xc80000}, {"g", 0x00a000}, {"b", 0x0000c8}};
  for (const auto& key : keys) {
    x11_.press_keys(*window_, key.key);
    const std::string seen = std::string("/seen?key=") + key.key + "&answer=refused";
    ASSERT_TRUE(wait_until([&] { return portal_.request_count(seen) == 1; })) << key.key;
    EXPECT_TRUE(x11_.wait_for_colour(*window_, centre_.first, centre_.second, key.colour)) << key.key;
    EXPECT_TRUE(test::still_running(launch.pid)) << key.key;
  }
  launcher_.release();
  EXPECT_TRUE(test::wait_until_reaped(launch.pid));
  EXPECT_TRUE(app_->running());
  // The window stayed on its page.
  EXPECT_EQ(portal_.request_count("/login"), 1);
}

// The app's threads, from /proc.
int thread_count(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

// One press of the user's that a page turns into thirty windows and a
// thousand frames: a few launchers at once, a few more waiting, the rest let
// go with one line; no frame hands off.
TEST_F(HandOffTest, AFloodOfHandOffsStaysWithinTheBoundAndTheWindowAnswers) {
  start();
  const int threads_before = thread_count(app_->pid());
  x11_.press_keys(*window_, "f");
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?flooded") == 1; }));
  // Four run, eight wait.
  ASSERT_EQ(launcher_.wait_for_records(4).size(), 4u);
  // The window answers while the launchers run, and while it finds out
  // which frames its thousand navigations are for.
  x11_.press_keys(*window_, "g");
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?key=g&answer=refused") == 1; }));
  EXPECT_EQ(launcher_.records().size(), 4u);
  // A waiting thread per running launcher, and what the engine makes of its
  // own; not one per hand-off.
  EXPECT_LT(thread_count(app_->pid()), threads_before + 50);

  launcher_.release();
  // The four and the eight that waited.
  const auto records = launcher_.wait_for_records(12);
  ASSERT_EQ(records.size(), 12u);
  for (const auto& record : records) {
    EXPECT_TRUE(test::wait_until_reaped(record.pid)) << record.argv.back();
    EXPECT_TRUE(record.argv.back().starts_with("https://other.example/window")) << record.argv.back();
  }
  // Nothing more comes once the page is done.
  x11_.press_keys(*window_, "b");
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?key=b&answer=refused") == 1; }));
  EXPECT_EQ(launcher_.records().size(), 12u);
  EXPECT_TRUE(app_->running());
  EXPECT_NE(app_->standard_error().find("kestrova: too many hand-offs at once; let one go"), std::string::npos);
  EXPECT_LT(app_->standard_error().size(), 2000u) << "the notice is not repeated for each";
}

// A page that hands off by itself, again and again, with launchers that
// stay running (as xdg-open does while the browser it started is open): it
// gets three at once and one every twenty seconds, with one line; its
// frames none; and the user's own clicks meanwhile are each handed off.
TEST_F(HandOffTest, APageFloodingByItselfGetsItsBudgetAndTheUsersClicksAreHandedOff) {
  const auto began = std::chrono::steady_clock::now();
  start("/flood");
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?tick") >= 2; }));
  ASSERT_EQ(launcher_.wait_for_records(3).size(), 3u);
  // The fourth launcher is the user's, at once.
  ASSERT_TRUE(click_link_row(0));
  ASSERT_EQ(launcher_.wait_for_records(4).size(), 4u);
  EXPECT_EQ(launcher_.records().back().argv.back(), "https://other.example/first");
  // These two wait for a launcher to end; they are not let go.
  ASSERT_TRUE(click_link_row(1));
  ASSERT_TRUE(click_link_row(2));
  const int ticks = portal_.request_count("/seen?tick");
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?tick") >= ticks + 2; }));
  launcher_.release();
  const auto records = launcher_.wait_for_records(6);
  const auto elapsed = std::chrono::steady_clock::now() - began;

  std::vector<std::string> users;
  std::size_t pages = 0;
  for (const auto& record : records) {
    const std::string& target = record.argv.back();
    if (target.starts_with("https://other.example/top")) {
      ++pages;
    } else {
      users.push_back(target);
    }
  }
  // The two that waited start as launchers end, in either order.
  ASSERT_FALSE(users.empty());
  std::sort(users.begin() + 1, users.end());
  EXPECT_EQ(users, (std::vector<std::string>{"https://other.example/first", "https://other.example/second",
                                             "https://other.example/third"}));
  EXPECT_GE(pages, 3u);
  EXPECT_LE(pages, 3u + static_cast<std::size_t>(elapsed / std::chrono::seconds(20)))
      << "three at once, then one every twenty seconds";
  const std::string error = app_->standard_error();
  const std::string notice = "kestrova: a page asked for hand-offs by itself beyond 3 at once and one every 20 s";
  EXPECT_NE(error.find(notice), std::string::npos) << error;
  EXPECT_EQ(error.find(notice), error.rfind(notice)) << "one line while the page keeps on: " << error;
  EXPECT_TRUE(app_->running());
}

TEST_F(HandOffTest, QuittingWhileTheLauncherRunsEndsTheAppAtOnceWithStatusZero) {
  const struct {
    const char* how;
    std::function<void(X11Client&, Window, pid_t)> quit;
  } ways[] = {
      {"Ctrl+Q", [](X11Client& x11, Window w, pid_t) { x11.press_keys(w, "ctrl+q"); }},
      {"close button", [](X11Client& x11, Window w, pid_t) { x11.request_close(w); }},
      {"SIGTERM", [](X11Client&, Window, pid_t pid) { kill(pid, SIGTERM); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    start();
    const LaunchRecord launch = hand_off();
    ASSERT_GT(launch.pid, 0);
    way.quit(x11_, *window_, app_->pid());
    const auto status = app_->wait_for_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_FALSE(status->signal);
    // The app did not wait for the launcher, nor end it: what it opened stays.
    EXPECT_TRUE(test::still_running(launch.pid));
    launcher_.release();
    app_.reset();
  }
}

}  // namespace
}  // namespace kestrova::testing
