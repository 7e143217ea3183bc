// The hand-off of outside links while the desktop's launcher runs (as
// xdg-open may, for as long as the browser it started stays open): the app,
// in a process of its own, goes on drawing and answering, reaps the
// launcher when it ends, and quits at once.
#include <gtest/gtest.h>
#include <signal.h>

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
         // A thousand off-portal frames, and the top frame sent off again and again.
         "  if (e.key === 'f') {"
         "    for (let i = 0; i < 1000; ++i) {"
         "      const frame = document.createElement('iframe'); frame.src = 'https://other.example/frame' + i;"
         "      document.body.appendChild(frame); }"
         "    let loops = 0; const loop = setInterval(() => {"
         "      location.href = '" + std::string(Outside) + "'; if (++loops === 200) clearInterval(loop); }, 5);"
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

class HandOffTest : public ::testing::Test {
 protected:
  HandOffTest() {
    // Before the app starts, so it inherits the gate.
    launcher_.hold();
    portal_.add_page("/login", reporting_page());
  }

  // Starts the app on the portal and gives its page the keyboard.
  void start() {
    const int loaded = portal_.request_count("/seen?loaded");
    const int clicked = portal_.request_count("/seen?mousedown");
    app_.emplace(KESTROVA_TEST_PORTAL_APP,
                 AppProcess::Options{.environment = {{"KESTROVA_TEST_PORTAL_LOGIN", portal_.url("/login")},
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

TEST_F(HandOffTest, AFloodOfHandOffsStaysWithinTheBoundAndTheWindowAnswers) {
  start();
  const int threads_before = thread_count(app_->pid());
  x11_.press_keys(*window_, "f");
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?flooded") == 1; }));
  // The first frame's hand-off happens at once; four run, eight wait.
  ASSERT_EQ(launcher_.wait_for_records(4).size(), 4u);
  // The window answers while the launchers run.
  x11_.press_keys(*window_, "g");
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?key=g&answer=refused") == 1; }));
  EXPECT_EQ(launcher_.records().size(), 4u);
  // A waiting thread per running launcher, and what the engine makes of its
  // own; not one per hand-off.
  EXPECT_LT(thread_count(app_->pid()), threads_before + 50);

  launcher_.release();
  // The four and the eight that waited; the looping top frame may still be
  // handed off once more, two seconds after the last time.
  const auto records = launcher_.wait_for_records(12);
  ASSERT_GE(records.size(), 12u);
  EXPECT_LE(records.size(), 13u);
  for (const auto& record : records) EXPECT_TRUE(test::wait_until_reaped(record.pid)) << record.argv.back();
  int outside = 0;
  for (const auto& record : records) outside += record.argv.back() == Outside ? 1 : 0;
  EXPECT_LE(outside, 2) << "the looping top frame is handed off once in two seconds";
  EXPECT_TRUE(app_->running());
  EXPECT_NE(app_->standard_error().find("kestrova: too many hand-offs at once; let one go"), std::string::npos);
  EXPECT_LT(app_->standard_error().size(), 2000u) << "the notice is not repeated for each";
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
